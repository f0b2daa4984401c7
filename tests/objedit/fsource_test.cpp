// The routine source editor on the stand-in: a procedure and a function read
// from the catalogue, a new routine's skeleton and its name replacement, the
// sample window with and without its file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "app/core/ovkinds.h"
#include "app/fobjddl.h"
#include "bench/sql_corpus.h"
#include "editor/ovmemo.h"
#include "objedit/fsample.h"
#include "objedit/fsource.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"
#include "tests/objedit/objedit_fixture.h"
#include "tests/standin/tools_sample.h"

namespace testing_objedit {
namespace {

class SourceEditorTest : public ObjEditTest {
 protected:
  // A logon at level 10 whose catalogue holds S1.P (a procedure with its
  // text) and S1.F (a function with two parameters, a result and a comment).
  TfrmObject* Prepared() {
    TfrmObject* window = Logon();
    // Level 10 makes the editor build a routine's text from the catalogue rows inserted below. The
    // report test lowers this to 9 after Prepared returns.
    window->CatalogLevel = 10;
    symfoware::SqliteFile catalogue(symfoware::SchemaFilePath(odbc.Path("ORVTEST"), symfoware::kCatalogueSchema));
    QSqlQuery q(catalogue.Database());
    // Every INSERT selects its database and schema codes from the S1 row of RDBII_SCHEMA. If S1
    // were missing, each statement would insert nothing and still succeed, and the opens below
    // would fail instead.
    const std::string schema = " FROM RDBII_SCHEMA S WHERE S.SCHEMA_NAME = 'S1'";
    // Code 9001 is procedure P with its stored text, and 9002 is function F. F's parameter rows A
    // and B have column type 1 and its result row R has type 5. B is not nullable, with 5 and 2 as
    // its last two numbers. The test below shows these become "IN NUMERIC(5, 2) NOT NULL" and
    // "RETURNS  INT", and the 'PR' comment becomes F's COMMENT line.
    const std::string statements[] = {
        "INSERT INTO RDBII_PROC SELECT S.DB_CODE, S.DB_NAME, S.SCHEMA_CODE, S.SCHEMA_NAME, 9001, 'P', 'ADMIN', 1, 0, "
        "'2026-01-07 11:00:00'" + schema,
        "INSERT INTO RDBII_PROC_EX SELECT S.DB_CODE, S.DB_NAME, S.SCHEMA_CODE, S.SCHEMA_NAME, 9001, 'P', 1, NULL, "
        "NULL" + schema,
        "INSERT INTO RDBII_DESCRIPTION SELECT S.DB_CODE, S.SCHEMA_CODE, 9001, 'P', 'CREATE PROCEDURE S1.P(IN A INT) "
        "BEGIN NULL; END'" + schema,
        "INSERT INTO RDBII_PROC SELECT S.DB_CODE, S.DB_NAME, S.SCHEMA_CODE, S.SCHEMA_NAME, 9002, 'F', 'ADMIN', 2, 0, "
        "'2026-01-07 11:00:00'" + schema,
        "INSERT INTO RDBII_PROC_EX SELECT S.DB_CODE, S.DB_NAME, S.SCHEMA_CODE, S.SCHEMA_NAME, 9002, 'F', 2, 'addone', "
        "'/lib/f.so'" + schema,
        "INSERT INTO RDBII_PROC_COL SELECT S.DB_CODE, S.SCHEMA_CODE, 9002, 1, 'A', 1, 6, 'YES', NULL, NULL, NULL" +
            schema,
        "INSERT INTO RDBII_PROC_COL SELECT S.DB_CODE, S.SCHEMA_CODE, 9002, 2, 'B', 1, 8, 'NO', NULL, 5, 2" + schema,
        "INSERT INTO RDBII_PROC_COL SELECT S.DB_CODE, S.SCHEMA_CODE, 9002, 3, 'R', 5, 6, 'YES', NULL, NULL, NULL" +
            schema,
        "INSERT INTO RDBII_COMMENT SELECT S.DB_CODE, S.SCHEMA_CODE, 9002, NULL, NULL, 'PR', 'adds one'" + schema,
    };
    // Each failed statement fails the test and prints its SQL, so a schema mismatch shows here
    // rather than as a missing routine later.
    for (const std::string& sql : statements) EXPECT_TRUE(q.exec(QString::fromStdString(sql))) << sql;
    return window;
  }
  // Copies the source box's lines into a Lines vector so whole texts can be compared with
  // EXPECT_EQ.
  static Lines Text(TfrmSource& editor) {
    Lines lines;
    for (int i = 0; i < editor.txtSource->Lines().GetCount(); ++i) lines.push_back(editor.txtSource->Lines().Get(i));
    return lines;
  }
};

TEST_F(SourceEditorTest, ARoutineOpensAsItsCreateTextFromTheCatalogue) {
  TfrmObject* window = Prepared();
  auto* procedure = qobject_cast<TfrmSource*>(OpenObject(*window, okProcedure, "S1", "P", 0, 0, 0));
  ASSERT_NE(procedure, nullptr) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(procedure->windowTitle().toStdString(), "PROCEDURE - S1.P @ ORVTEST");
  const Lines text = Text(*procedure);
  ASSERT_GE(text.size(), 2u);
  // rfind(prefix, 0) == 0 is a starts-with check. The first line may go on past the parameter
  // list, so only its start is fixed.
  EXPECT_EQ(text.front().rfind("CREATE PROCEDURE S1.P(IN A INT)", 0), 0u) << ::testing::PrintToString(text);
  // The loader appends the separator as the last line, so a loaded text always has at least two
  // lines.
  EXPECT_EQ(text.back(), AppOption.Separator);
  // Right after a load the last good text equals the shown text, and the editor is not marked
  // changed.
  EXPECT_EQ(procedure->LastSource, text);
  EXPECT_FALSE(procedure->Changed);
  EXPECT_TRUE(procedure->actPrint->isEnabled());

  auto* function = qobject_cast<TfrmSource*>(OpenObject(*window, okFunction, "S1", "F", 0, 0, 0));
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(function->windowTitle().toStdString(), "FUNCTION - S1.F @ ORVTEST");
  // The parameters come out without names, and RETURNS, COMMENT, NAME and LIBRARY are padded so
  // that their values line up.
  EXPECT_EQ(Text(*function), (Lines{"CREATE FUNCTION S1.F(IN INT, IN NUMERIC(5, 2) NOT NULL)", "RETURNS  INT",
                                    "COMMENT  'adds one'", "LANGUAGE C", "NAME     'addone'",
                                    "LIBRARY  '/lib/f.so'", AppOption.Separator}));
  // A routine the catalogue does not hold opens nothing.
  env.Dialogs().messages.clear();
  EXPECT_EQ(OpenObject(*window, okProcedure, "S1", "NONE", 0, 0, 0), nullptr);
  EXPECT_EQ(Boxes(), Lines{kLoadFailed});
}

TEST_F(SourceEditorTest, BelowLevelTenTheTextComesFromTheRoutineReport) {
  testing_tools::UseStandinTools();
  unsetenv("SYMFOWARE_TOOL_FAIL");
  TfrmObject* window = Prepared();
  window->CatalogLevel = 9;
  auto* procedure = qobject_cast<TfrmSource*>(OpenObject(*window, okProcedure, "S1", "P", 0, 0, 0));
  ASSERT_NE(procedure, nullptr) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(Text(*procedure).front().rfind("CREATE PROCEDURE S1.P(IN A INT)", 0), 0u)
      << ::testing::PrintToString(Text(*procedure));
  auto* function = qobject_cast<TfrmSource*>(OpenObject(*window, okFunction, "S1", "F", 0, 0, 0));
  ASSERT_NE(function, nullptr) << ::testing::PrintToString(Boxes());
  // The report lays the function out differently from the catalogue path: one parameter per line
  // with leading commas, INTEGER rather than INT, no space in NUMERIC(5,2), and no NOT NULL.
  EXPECT_EQ(Text(*function), (Lines{"CREATE FUNCTION S1.F(", "  IN  INTEGER", " ,IN  NUMERIC(5,2)",
                                    ")RETURNS INTEGER", "COMMENT 'adds one'", "LANGUAGE C", "NAME 'addone'",
                                    "LIBRARY '/lib/f.so'", AppOption.Separator}));
  // A routine the report does not know opens nothing.
  EXPECT_EQ(OpenObject(*window, okProcedure, "S1", "NONE", 0, 0, 0), nullptr);
  // The failed open of NONE added no window, so only the two editors opened above exist.
  EXPECT_TRUE(Windows<TfrmSource>().size() == 2u);
}

TEST_F(SourceEditorTest, ANewRoutineGetsItsSkeletonAndTheNamesFollowTheBoxes) {
  TfrmObject* window = Prepared();
  // An empty name opens an editor for a new procedure in schema S1.
  auto* editor = qobject_cast<TfrmSource*>(OpenObject(*window, okProcedure, "S1", "", 0, 0, 0));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "PROCEDURE - 新規");
  // A new routine has no grant tab to show, and no define tab at all, and it opens on the source
  // tab.
  EXPECT_FALSE(editor->pagObject->isTabVisible(editor->pagObject->indexOf(editor->tabGrant)));
  EXPECT_EQ(editor->pagObject->currentWidget(), editor->tabSource);
  EXPECT_EQ(editor->pagObject->indexOf(editor->tabDefine), -1);
  // Each name change is driven by hand: save the box's text, set the new name, then call the exit
  // handler. The skeleton's first line then takes the new qualified name.
  editor->txtName->SaveText();
  editor->txtName->setText("P2");
  editor->txtNameExit(false);
  EXPECT_EQ(Text(*editor), (Lines{"CREATE PROCEDURE S1.P2 (引数, 引数...)", "COMMENT 'コメント句'", "BEGIN",
                                  "  NULL;", "END", AppOption.Separator}));
  editor->txtName->SaveText();
  editor->txtName->setText("Q");
  editor->txtNameExit(false);
  editor->cmbSchema->SaveText();
  editor->cmbSchema->setCurrentText("S2");
  // After a schema change the handler is called with true, and the first line takes both the new
  // schema S2 and the name Q set before it.
  editor->txtNameExit(true);
  EXPECT_EQ(Text(*editor).front(), "CREATE PROCEDURE S2.Q (引数, 引数...)");
}

TEST_F(SourceEditorTest, ANewRoutineWhoseTextFailsDropsNothingAndStaysNew) {
  TfrmObject* window = Prepared();
  auto* editor = qobject_cast<TfrmSource*>(OpenObject(*window, okProcedure, "S1", "", 0, 0, 0));
  ASSERT_NE(editor, nullptr);
  editor->txtName->SaveText();
  editor->txtName->setText("P9");
  // The skeleton still holds its placeholder parameter list, so the CREATE sent on compile fails.
  editor->txtNameExit(false);
  symfoware::ClearStatementJournal();
  env.Dialogs().messages.clear();
  // If compile is disabled, the message names the tab that is current so the cause can be seen.
  ASSERT_TRUE(editor->actCompile->isEnabled()) << editor->pagObject->currentWidget()->objectName().toStdString();
  editor->actCompile->trigger();
  const Lines journal = Journal();
  // A new routine has nothing to drop, so the only statement is the failed CREATE.
  ASSERT_EQ(journal.size(), 1u) << ::testing::PrintToString(journal) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(journal.front().rfind("failed: CREATE PROCEDURE S1.P9", 0), 0u) << journal.front();
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes().front(), kCompiled);
  // After the failure the routine stays new and keeps its title, so a later compile will again
  // skip the DROP.
  EXPECT_TRUE(editor->IsNew);
  EXPECT_EQ(editor->windowTitle().toStdString(), "PROCEDURE - 新規");
}

TEST_F(SourceEditorTest, AFailedCompileOfAnExistingRoutineLeavesItOrRunsItsLastGoodTextAgain) {
  TfrmObject* window = Prepared();
  auto* editor = qobject_cast<TfrmSource*>(OpenObject(*window, okProcedure, "S1", "P", 0, 0, 0));
  ASSERT_NE(editor, nullptr);
  const Lines loaded = Text(*editor);
  // P's stored text is read before the compile so the rollback can be checked afterwards.
  const std::string text = "SELECT DESC_VALUE FROM RDBII_SYSTEM.RDBII_DESCRIPTION WHERE OBJECT_CODE = 9001";
  const std::string before = Value(*window, text);
  // "  NULL" lacks its semicolon, so this CREATE fails. The closing ";" line is not sent, as the
  // CREATE in the journal shows.
  editor->txtSource->Lines().Assign({"CREATE PROCEDURE S1.P(IN A INT)", "BEGIN", "  NULL", "END", ";"});
  editor->SetChanged(true);
  symfoware::ClearStatementJournal();
  env.Dialogs().messages.clear();
  editor->actCompile->trigger();
  Lines journal = Journal();
  ASSERT_EQ(journal.size(), 2u) << ::testing::PrintToString(journal);
  EXPECT_EQ(journal[0], "DROP PROCEDURE S1.P");
  // Lines are joined with CR LF in the statement sent to the server.
  EXPECT_EQ(journal[1].rfind("failed: CREATE PROCEDURE S1.P(IN A INT)\r\nBEGIN\r\n  NULL\r\nEND", 0), 0u)
      << journal[1];
  // The DROP went back with the failed CREATE.
  ASSERT_EQ(Boxes().size(), 1u);
  // JYP9010E is expected in the one box shown for the failure.
  EXPECT_NE(Boxes().front().find("JYP9010E"), std::string::npos) << Boxes().front();
  // P still has one catalogue row and its old description, so the DROP did not take effect.
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_PROC WHERE PROCEDURE_NAME = 'P'"), "1");
  EXPECT_EQ(Value(*window, text), before);
  // The last good text stays the loaded one and the editor stays changed, so the failed edit is
  // not lost.
  EXPECT_EQ(editor->LastSource, loaded);
  EXPECT_TRUE(editor->Changed);

  // Dropped elsewhere meanwhile: the text loaded before brings it back.
  window->ExecSQL("DROP PROCEDURE S1.P");
  symfoware::ClearStatementJournal();
  env.Dialogs().messages.clear();
  // Now the DROP fails because P is gone. The CREATE that follows succeeds, so it cannot be the
  // edited text, which fails, and P exists again.
  editor->actCompile->trigger();
  journal = Journal();
  ASSERT_EQ(journal.size(), 2u) << ::testing::PrintToString(journal);
  EXPECT_EQ(journal[0], "failed: DROP PROCEDURE S1.P");
  EXPECT_EQ(journal[1].rfind("CREATE PROCEDURE S1.P(IN A INT)", 0), 0u) << journal[1];
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_PROC WHERE PROCEDURE_NAME = 'P'"), "1");
  EXPECT_TRUE(editor->Changed);
}

TEST_F(SourceEditorTest, AFunctionCompiledUnchangedKeepsItsReturnTypeSizes) {
  TfrmObject* window = Prepared();
  window->ExecSQL("CREATE FUNCTION S1.FD(IN A DECIMAL(7,2)) RETURNS DECIMAL(5,3) LANGUAGE C NAME 'fd' LIBRARY "
                  "'/lib/fd.so'");
  // Each PROC_COL row of FD becomes "column type:data type:precision:scale", ordered by column
  // type. For example, "5:9:5:3" is the DECIMAL(5,3) result.
  const auto columns = [&] {
    return FirstColumn(
        *window,
        "SELECT CAST(C.COLUMN_TYPE AS VARCHAR(20)) || ':' || CAST(C.DATA_TYPE AS VARCHAR(20)) || ':' || "
        "CAST(C.NUMERIC_PRECISION AS VARCHAR(20)) || ':' || CAST(C.NUMERIC_SCALE AS VARCHAR(20)) FROM "
        "RDBII_SYSTEM.RDBII_PROC_COL C, RDBII_SYSTEM.RDBII_PROC P WHERE P.PROCEDURE_CODE = C.PROCEDURE_CODE AND "
        "P.PROCEDURE_NAME = 'FD' ORDER BY C.COLUMN_TYPE");
  };
  const Lines before = columns();
  ASSERT_EQ(before, (Lines{"1:9:7:2", "5:9:5:3"}));
  auto* editor = qobject_cast<TfrmSource*>(OpenObject(*window, okFunction, "S1", "FD", 0, 0, 0));
  ASSERT_NE(editor, nullptr) << ::testing::PrintToString(Boxes());
  ASSERT_GE(Text(*editor).size(), 2u);
  EXPECT_EQ(Text(*editor)[1], "RETURNS  DECIMAL(5, 3)");
  symfoware::ClearStatementJournal();
  env.Dialogs().messages.clear();
  editor->actCompile->trigger();
  EXPECT_EQ(Boxes(), Lines{kCompiled});
  // DROP and CREATE both ran. The check below shows that the text the editor wrote, with RETURNS
  // DECIMAL(5, 3), recreates the same precision and scale.
  EXPECT_EQ(Journal().size(), 2u) << ::testing::PrintToString(Journal());
  EXPECT_EQ(columns(), before);
}

// A function read from the catalogue whose name needs quotes is written
// with them: compiled unchanged, the text drops and makes that function
// again, and the function its bare name would name stays as it was.
TEST_F(SourceEditorTest, AFunctionWhoseNameNeedsQuotesIsCompiledIntoItselfAlone) {
  TfrmObject* window = Prepared();
  // Each case pairs a stored name with the quoted form a statement needs.
  struct Case {
    std::string name;    // as the catalogue holds it
    std::string quoted;  // as a statement names it
    bool lowerNames;     // the option that lets lower-case names be typed
  };
  // The three names need quotes for different reasons: embedded double quotes that are doubled
  // inside, lower case that is allowed only with UserLowerName, and a leading "--" that would
  // start a comment.
  const Case cases[] = {
      {"\"T1\"", "\"\"\"T1\"\"\"", false},
      {"lower", "\"lower\"", true},
      {"--X", "\"--X\"", false},
  };
  // The functions the bare names would name.
  for (const char* twin : {"T1", "LOWER"})
    window->ExecSQL(std::string("CREATE FUNCTION S1.") + twin +
                    "(IN A INT) RETURNS INT LANGUAGE C NAME 'twin' LIBRARY '/lib/twin.so'");
  const std::string twins = "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_PROC WHERE PROCEDURE_NAME IN ('T1', 'LOWER')";
  ASSERT_EQ(Value(*window, twins), "2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppOption.UserLowerName = c.lowerNames;
    // With lower-case names allowed, the schema is quoted as well, as the expected text and DROP
    // show.
    const std::string schema = c.lowerNames ? "\"S1\"" : "S1";
    window->ExecSQL("CREATE FUNCTION S1." + c.quoted + "(IN A INT) RETURNS INT LANGUAGE C NAME 'f' LIBRARY '/lib/f.so'");
    auto* editor = qobject_cast<TfrmSource*>(OpenObject(*window, okFunction, "S1", c.name, 0, 0, 0));
    ASSERT_NE(editor, nullptr) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(Text(*editor).front(), "CREATE FUNCTION " + schema + "." + c.quoted + "(IN INT)");
    symfoware::ClearStatementJournal();
    env.Dialogs().messages.clear();
    editor->actCompile->trigger();
    EXPECT_EQ(Boxes(), Lines{kCompiled});
    const Lines journal = Journal();
    ASSERT_EQ(journal.size(), 2u) << ::testing::PrintToString(journal);
    EXPECT_EQ(journal[0], "DROP FUNCTION " + schema + "." + c.quoted);
    EXPECT_EQ(journal[1].rfind("CREATE FUNCTION " + schema + "." + c.quoted + "(IN INT)", 0), 0u) << journal[1];
    // Exactly one routine carries the stored name after the drop and recreate, and the twins stay
    // at two.
    EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_PROC WHERE PROCEDURE_NAME = " + QuoteStr(c.name)),
              "1");
    EXPECT_EQ(Value(*window, twins), "2");
    editor->close();
    // Runs the deferred deletions posted by the close so the editor is gone before the next case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // AppOption is shared state, so the option is reset for the tests that follow.
  AppOption.UserLowerName = false;
}

TEST_F(SourceEditorTest, ACompiledRoutineIsKeptByTheServerAndItsNewTextBecomesTheLastGood) {
  TfrmObject* window = Prepared();
  auto* editor = qobject_cast<TfrmSource*>(OpenObject(*window, okProcedure, "S1", "P", 0, 0, 0));
  ASSERT_NE(editor, nullptr);
  // The trailing ";" line ends the text but is left out of the CREATE sent, as the journal check
  // shows.
  const Lines text{"CREATE PROCEDURE S1.P(IN A INT, OUT B INT)", "BEGIN", "  SET B = A;", "END", ";"};
  editor->txtSource->Lines().Assign(text);
  editor->SetChanged(true);
  symfoware::ClearStatementJournal();
  env.Dialogs().messages.clear();
  editor->actCompile->trigger();
  EXPECT_EQ(Journal(), (Lines{"DROP PROCEDURE S1.P", "CREATE PROCEDURE S1.P(IN A INT, OUT B INT)\r\nBEGIN\r\n  SET B = "
                                                     "A;\r\nEND"}));
  EXPECT_EQ(Boxes(), Lines{kCompiled});
  EXPECT_EQ(editor->LastSource, text);
  // After success the new text becomes the last good one and the editor is no longer changed.
  EXPECT_FALSE(editor->Changed);
  EXPECT_TRUE(editor->actExec->isEnabled());
  // Two PROC_COL rows means the server now holds both parameters of the new signature.
  EXPECT_EQ(Value(*window,
                  "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_PROC_COL C, RDBII_SYSTEM.RDBII_PROC P WHERE "
                  "P.PROCEDURE_CODE = C.PROCEDURE_CODE AND P.PROCEDURE_NAME = 'P'"),
            "2");
  // Reopened, the routine shows the text it was compiled from.
  editor->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* again = qobject_cast<TfrmSource*>(OpenObject(*window, okProcedure, "S1", "P", 0, 0, 0));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Text(*again).front(), "CREATE PROCEDURE S1.P(IN A INT, OUT B INT)");
}

// A routine whose literals, quoted names and comments hold ";", block words
// and line breaks: opened and compiled unchanged it is stored as it was;
// compiled after an edit, its layout may change but no literal, name or
// comment, and no comment text turns into code.
TEST_F(SourceEditorTest, ARoutineOpenedAndCompiledKeepsItsLiteralsNamesAndComments) {
  TfrmObject* window = Prepared();
  // The stored text uses CR LF except inside 'p\nq', whose bare LF tests that a literal keeps its
  // line break.
  const std::string original =
      "CREATE PROCEDURE S1.Q(OUT B CHAR(20))\r\n"
      "BEGIN\r\n"
      "  -- set it; then return\r\n"
      "  SET B = 'x;y';\r\n"
      "  /* BEGIN x;\r\n"
      "  ;\r\n"
      "  END  */\r\n"
      "  SET B = 'a\r\n  ;\r\n  b  ';\r\n"
      "  SET B = 'p\nq';\r\n"
      "  SET B = \"S;1\".\"begin; c\";\r\n"
      "END";
  window->ExecSQL(original);
  const std::string stored =
      "SELECT D.DESC_VALUE FROM RDBII_SYSTEM.RDBII_DESCRIPTION D, RDBII_SYSTEM.RDBII_PROC P WHERE "
      "D.OBJECT_CODE = P.PROCEDURE_CODE AND P.PROCEDURE_NAME = 'Q'";
  // ExecSQL stores the text byte for byte, which gives the reference for the unchanged compile.
  ASSERT_EQ(Value(*window, stored), original);
  const auto compile = [&](TfrmSource& editor) {
    env.Dialogs().messages.clear();
    editor.actCompile->trigger();
    EXPECT_EQ(Boxes(), Lines{kCompiled});
  };
  auto* editor = qobject_cast<TfrmSource*>(OpenObject(*window, okProcedure, "S1", "Q", 0, 0, 0));
  ASSERT_NE(editor, nullptr) << ::testing::PrintToString(Boxes());
  compile(*editor);
  // Compiled without an edit, the stored text is identical, so the bare LF survives too.
  EXPECT_EQ(Value(*window, stored), original);

  // An edit: the editor's laid-out text goes, its line ends CR LF.
  editor->txtSource->Lines().Put(0, editor->txtSource->Lines().Get(0) + " ");
  compile(*editor);
  const std::string edited = Value(*window, stored);
  std::string expected = original;
  const std::string lfLiteral = "'p\nq'";
  // Because the editor joins lines with CR LF, the literal's LF is expected to come back as CR LF.
  // That is the one literal change allowed.
  expected.replace(expected.find(lfLiteral), lfLiteral.size(), "'p\r\nq'");
  // Keep splits each text into its code and its quoted parts, so layout may differ while code and
  // quoted parts must match.
  const sql_corpus::Kept before = sql_corpus::Keep(expected), after = sql_corpus::Keep(edited);
  EXPECT_EQ(after.code, before.code) << edited;
  EXPECT_EQ(after.quoted, before.quoted) << edited;
  for (const char* comment : {"-- set it; then return", "/* BEGIN x;\r\n  ;\r\n  END  */"})
    EXPECT_NE(edited.find(comment), std::string::npos) << comment << " in\n" << edited;
}

TEST_F(SourceEditorTest, ALowerCaseRoutineIsDroppedAndCompiledBesideItsUpperCaseTwin) {
  TfrmObject* window = Prepared();
  // Uppercase P already exists from Prepared, so this quoted lower-case p is its twin.
  window->ExecSQL("CREATE PROCEDURE S1.\"p\"(IN A INT) BEGIN NULL; END");
  // Lower-case names are typed as they are with the option that allows them.
  AppOption.UserLowerName = true;
  auto* editor = qobject_cast<TfrmSource*>(OpenObject(*window, okProcedure, "S1", "p", 0, 0, 0));
  ASSERT_NE(editor, nullptr) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(Text(*editor).front().rfind("CREATE PROCEDURE S1.\"p\"(IN A INT)", 0), 0u) << Text(*editor).front();
  symfoware::ClearStatementJournal();
  env.Dialogs().messages.clear();
  editor->actCompile->trigger();
  // The option is reset before any ASSERT can return early, so a failure here cannot leave it set
  // for later tests.
  AppOption.UserLowerName = false;
  const Lines journal = Journal();
  ASSERT_EQ(journal.size(), 2u) << ::testing::PrintToString(journal);
  // The DROP quotes both schema and name, so it removes p and not P.
  EXPECT_EQ(journal[0], "DROP PROCEDURE \"S1\".\"p\"");
  EXPECT_EQ(Boxes(), Lines{kCompiled});
  // Both p and P exist after the compile.
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_PROC WHERE PROCEDURE_NAME IN ('p', 'P')"), "2");
}

TEST_F(SourceEditorTest, TheSampleWindowShowsItsFileOrSaysItIsMissing) {
  TfrmObject* window = Prepared();
  auto* editor = qobject_cast<TfrmSource*>(OpenObject(*window, okFunction, "S1", "F", 0, 0, 0));
  ASSERT_NE(editor, nullptr);
  const std::string path = SampleFilePath(okFunction);
  // The sample file is removed first so the first trigger takes the missing-file path.
  QFile::remove(QString::fromStdString(path));
  editor->actSample->trigger();
  // Runs posted deletions so that a sample window closed on the missing path is gone before
  // SampleForm is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Boxes(), Lines{kSampleMissing});
  EXPECT_TRUE(editor->SampleForm.isNull());

  // The sample's folder may not exist yet, so it is created before the file is written.
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("CREATE FUNCTION S.F(IN INT)\r\nRETURNS INT\r\n");
  file.close();
  editor->actSample->trigger();
  ASSERT_FALSE(editor->SampleForm.isNull());
  EXPECT_TRUE(editor->SampleForm->isVisible());
  EXPECT_EQ(editor->SampleForm->windowTitle().toStdString(), "FUNCTION - サンプル");
  EXPECT_EQ(editor->SampleForm->txtSample->Lines().Get(0), "CREATE FUNCTION S.F(IN INT)");
  EXPECT_TRUE(editor->SampleForm->txtSample->ReadOnly());
  EXPECT_TRUE(editor->SampleForm->windowFlags() & Qt::WindowStaysOnTopHint);
  // The sample file is removed again so other tests start without it.
  QFile::remove(QString::fromStdString(path));
}

}  // namespace
}  // namespace testing_objedit
