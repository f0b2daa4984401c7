// The view editor on the stand-in: loading the definition grid, the CREATE
// VIEW text, compiles from each page in one transaction (a failure rolled
// back), a new view from its skeleton, the data and access-plan pages, and
// its reports read back.
#include <gtest/gtest.h>

#include <QDir>
#include <QSplitter>
#include <QTreeWidget>

#include "app/core/fobjreportcore.h"
#include "app/core/ovatexit.h"
#include "app/core/ovwhere.h"
#include "app/fobjddl.h"
#include "objedit/fview.h"
#include "objedit/rgrant.h"
#include "objedit/rwhere.h"
#include "sqlwork/rexplan.h"
#include "tests/objedit/frames_fixture.h"
#include "tests/standin/tools_sample.h"
#include "ui/ovchklst.h"
#include "ui/ovcomctrls.h"
#include "ui/ovgrid.h"

namespace testing_objedit {
namespace {

// These modes go into TOpenArgs and choose the page the editor opens on.
constexpr uint8_t kDefineMode = 0;
constexpr uint8_t kSourceMode = 1;
constexpr uint8_t kDataMode = 2;
constexpr uint8_t kGrantMode = 4;

// LogonWithView makes the table, the view and the grant. Open, GridRow, Source, Catalogue and
// TabShown read the editor or the server back into plain values for EXPECT_EQ.
class ViewEditorTest : public FramesTest {
 protected:
  // S1.T with an interval and a national character column; S1.V over it in
  // the long form, with comments and the check option; U2 may select it.
  TfrmObject* LogonWithView() {
    TfrmObject* window = Logon();
    // The stand-in's server is as local as the plan tool sees it.
    window->Remote = false;
    window->ExecSQL("CREATE TABLE S1.T (K INTEGER NOT NULL PRIMARY KEY, NM NCHAR VARYING(10), "
                    "IV INTERVAL DAY(2) TO SECOND, AM DECIMAL(10,2))");
    // Two rows, with K 1 and 2 and IV left null; later checks count on these two rows.
    window->ExecSQL("INSERT INTO S1.T (K, NM, AM) VALUES (1, N'一', 1.5)");
    window->ExecSQL("INSERT INTO S1.T (K, NM, AM) VALUES (2, N'二', 2.5)");
    // The doubled quote in the column comment must come back as it's in the grid, and the WHERE
    // and the check option show in the catalogue's first row.
    window->ExecSQL("CREATE VIEW S1.V (K COMMENT 'it''s',NM,IV,AM) COMMENT 'ビュー' AS SELECT K, NM, IV, AM "
                    "FROM S1.T WHERE K > 0 WITH CHECK OPTION");
    // U2 is added to the database so that the GRANT has a user to name.
    symfoware::AddUser(window->Module().Connection.Session().Database(), "U2", "pw");
    window->ExecSQL("GRANT SELECT ON TABLE S1.V TO U2");
    // Messages and the journal are cleared so that each test sees only what it causes.
    env.Dialogs().messages.clear();
    symfoware::ClearStatementJournal();
    return window;
  }
  static TfrmView* Open(TfrmObject& window, uint8_t mode, const std::string& name = "V") {
    // An empty name opens a new view, as the skeleton test below uses.
    const TOpenArgs args{"S1", name, kViewKind, mode, 0, ""};
    return qobject_cast<TfrmView*>(TovObjectEditor::CreateEditor<TfrmView>(window, args));
  }
  // Row 0 holds the headers, so row 1 is the view's first column.
  static Lines GridRow(TfrmView& editor, int row) {
    Lines cells;
    for (int col = 0; col < editor.grdColumn->ColCount(); ++col) cells.push_back(editor.grdColumn->Cells(col, row));
    return cells;
  }
  static Lines Source(TfrmView& editor) {
    Lines lines;
    for (int i = 0; i < editor.txtSource->Lines().GetCount(); ++i) lines.push_back(editor.txtSource->Lines().Get(i));
    return lines;
  }
  // What the catalogue holds of view V, and who may use it.
  static Lines Catalogue(TfrmObject& window) {
    // The three queries are read in turn, so the vector's order is fixed: the check option with
    // the stored query first, then each column with its comment or '-', then each grantee's
    // privileges.
    Lines rows;
    for (const char* sql :
         {"SELECT T.CHECK_OPTION || ' ' || D.DESC_VALUE FROM RDBII_SYSTEM.RDBII_TABLE T, "
          "RDBII_SYSTEM.RDBII_DESCRIPTION D WHERE D.OBJECT_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'V'",
          "SELECT C.COLUMN_NAME || ' ' || COALESCE(M.COMMENT_VALUE, '-') FROM RDBII_SYSTEM.RDBII_COLUMN C JOIN "
          "RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = C.TABLE_CODE LEFT JOIN RDBII_SYSTEM.RDBII_COMMENT M ON "
          "M.TABLE_CODE = C.TABLE_CODE AND M.COLUMN_CODE = C.COLUMN_CODE WHERE T.TABLE_NAME = 'V' ORDER BY "
          "C.COLUMN_CODE",
          "SELECT P.GRANTEE || ' ' || P.PRIVILEGE_TYPE FROM RDBII_SYSTEM.RDBII_PRIVILEGES P, "
          "RDBII_SYSTEM.RDBII_TABLE T WHERE P.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'V' ORDER BY 1"}) {
      for (TovSQLQuery& q = window.OpenSQL(sql); !q.Eof(); q.Next()) rows.push_back(q.AsString(size_t{0}));
    }
    return rows;
  }
  static bool TabShown(TfrmView& editor, QWidget* tab) {
    return editor.pagObject->isTabVisible(editor.pagObject->indexOf(tab));
  }
};

TEST_F(ViewEditorTest, TheDefinitionShowsTypesByteLengthsCommentsAndTheCheckOption) {
  TfrmObject* window = LogonWithView();
  TfrmView* editor = Open(*window, kDefineMode);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "VIEW - S1.V @ ORVTEST");
  // Five rows are the header plus the columns K, NM, IV and AM.
  ASSERT_EQ(editor->grdColumn->RowCount(), 5);
  EXPECT_EQ(GridRow(*editor, 1), (Lines{"K", "INTEGER", "", "", "", "it's"}));
  // The national characters' length in bytes, which the table editor shows
  // in characters.
  EXPECT_EQ(GridRow(*editor, 2), (Lines{"NM", "NCHAR VARYING", "20", "", "", ""}));
  // The interval's whole qualifier goes into the type cell.
  EXPECT_EQ(GridRow(*editor, 3)[1], "INTERVAL DAY(2) TO SECOND");
  // Precision and scale share one cell as 10,2.
  EXPECT_EQ(GridRow(*editor, 4), (Lines{"AM", "DECIMAL", "10,2", "", "", ""}));
  EXPECT_EQ(editor->txtComment->text().toStdString(), "ビュー");
  EXPECT_TRUE(editor->chkCheckOption->isChecked());
  EXPECT_FALSE(editor->Changed);

  // The long form names the columns with their comments, the short one not.
  AppOption.ShowColumnSource = true;
  std::vector<std::string> ddl;
  editor->BuildCreateDDL(ddl);
  // At least seven lines are needed: four head lines, the query, and the two tail lines.
  ASSERT_GE(ddl.size(), 7u);
  EXPECT_EQ(Lines(ddl.begin(), ddl.begin() + 4),
            (Lines{"CREATE VIEW S1.V", "    (K COMMENT 'it''s',NM,IV,AM)", "COMMENT 'ビュー'", "AS"}));
  EXPECT_EQ(Lines(ddl.end() - 2, ddl.end()), (Lines{"WITH CHECK OPTION", ";"}));
  // With the option off, the short form puts AS on the CREATE line itself.
  AppOption.ShowColumnSource = false;
  ddl.clear();
  editor->BuildCreateDDL(ddl);
  EXPECT_EQ(ddl.front(), "CREATE VIEW S1.V AS");

  // The source page shows the same text.
  editor->pagObject->setCurrentWidget(editor->tabSource);
  // The source page holds the short text built last.
  EXPECT_EQ(Source(*editor), ddl);
  EXPECT_TRUE(Boxes().empty());
  editor->Discard();
}

TEST_F(ViewEditorTest, CompilesReplaceTheViewInOneTransactionAndAFailureLeavesItAsItWas) {
  TfrmObject* window = LogonWithView();
  const Lines before = Catalogue(*window);
  // This baseline holds the check option Y with the stored query, K's comment, ADMIN's four
  // privileges and U2's SELECT.
  ASSERT_EQ(before, (Lines{"Y SELECT K, NM, IV, AM FROM S1.T WHERE K > 0", "K it's", "NM -", "IV -", "AM -",
                           "ADMIN DELETE", "ADMIN INSERT", "ADMIN SELECT", "ADMIN UPDATE", "U2 SELECT"}));
  TfrmView* editor = Open(*window, kSourceMode);
  ASSERT_NE(editor, nullptr);

  // A CREATE that fails stops the run: the DROP is rolled back with it.
  editor->txtSource->Lines().SetTextStr("CREATE VIEW S1.V AS SELECT K, NM FROM S1.T\r\n;");
  // OnChange is raised so that the editor counts the new source as an edit.
  editor->txtSource->OnChange();
  // No count is given, so every matching CREATE fails until the failures are cleared.
  symfoware::FailStatementsMatching("^CREATE VIEW", "JYP9999E injected");
  PreviewedCompile(*editor, true);
  symfoware::ClearStatementFailures();
  // The DROP succeeded and the CREATE failed, yet the catalogue equals before and the view still
  // returns its two rows, so the DROP was undone with the CREATE.
  EXPECT_EQ(Journal(), (Lines{"DROP VIEW S1.V", "failed: CREATE VIEW S1.V AS SELECT K, NM FROM S1.T"}));
  EXPECT_EQ(Catalogue(*window), before);
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM S1.V"), "2");
  // The editor keeps its unsaved text and stays changed, so the same source can be compiled again.
  EXPECT_TRUE(editor->Changed);
  EXPECT_EQ(Source(*editor), (Lines{"CREATE VIEW S1.V AS SELECT K, NM FROM S1.T", ";"}));

  // The source page as typed.
  symfoware::ClearStatementJournal();
  // DisplayColumns is cut to NM to show that a successful compile resets it to every column of the
  // new view.
  editor->DisplayColumns = {"NM"};
  // After the DROP and the CREATE, the compile sends U2's grant again, which is why U2 SELECT is
  // still there at the next check; ADMIN's rows are not in the preview but remain listed.
  EXPECT_EQ(PreviewedCompile(*editor), (Lines{"DROP VIEW S1.V", ";", "CREATE VIEW S1.V AS SELECT K, NM FROM S1.T", ";",
                                              "GRANT SELECT ON TABLE S1.V TO U2", ";"}));
  EXPECT_EQ(Journal(), (Lines{"DROP VIEW S1.V", "CREATE VIEW S1.V AS SELECT K, NM FROM S1.T",
                              "GRANT SELECT ON TABLE S1.V TO U2"}));
  EXPECT_FALSE(editor->Changed);
  EXPECT_EQ(editor->DisplayColumns, (Lines{"K", "NM"})) << "the data page shows every new column";
  // The check option is now N, the query is the short one, and K has lost its comment.
  EXPECT_EQ(Catalogue(*window), (Lines{"N SELECT K, NM FROM S1.T", "K -", "NM -", "ADMIN DELETE", "ADMIN INSERT",
                                       "ADMIN SELECT", "ADMIN UPDATE", "U2 SELECT"}));

  // The definition page: a comment typed in the grid and the check option.
  editor->pagObject->setCurrentWidget(editor->tabDefine);
  ASSERT_EQ(editor->pagObject->currentWidget(), editor->tabDefine);
  AppOption.ShowColumnSource = true;
  // Cell 5 of row 1 is K's comment cell, the same one GridRow showed as it's.
  editor->grdColumn->SetEditText(5, 1, "キー");
  EXPECT_TRUE(editor->Changed);
  // The click turns the check option back on, since the source compile dropped it.
  editor->chkCheckOption->click();
  symfoware::ClearStatementJournal();
  const Lines previewed = PreviewedCompile(*editor);
  ASSERT_GE(previewed.size(), 6u);
  EXPECT_EQ(Lines(previewed.begin(), previewed.begin() + 5),
            (Lines{"DROP VIEW S1.V", ";", "CREATE VIEW S1.V", "    (K COMMENT 'キー',NM)", "AS"}));
  EXPECT_EQ(Lines(previewed.end() - 4, previewed.end()),
            (Lines{"WITH CHECK OPTION", ";", "GRANT SELECT ON TABLE S1.V TO U2", ";"}));
  // Three statements: the DROP, the CREATE and the GRANT to U2.
  EXPECT_EQ(Journal().size(), 3u);
  EXPECT_EQ(GridRow(*editor, 1)[5], "キー");
  EXPECT_TRUE(editor->chkCheckOption->isChecked());
  EXPECT_EQ(Catalogue(*window)[1], "K キー");
  AppOption.ShowColumnSource = false;

  // The privilege page sends its GRANT alone; the view stays.
  window->ExecSQL("REVOKE SELECT ON TABLE S1.V FROM U2");
  editor->pagObject->setCurrentWidget(editor->tabGrant);
  editor->fraGrant->SetShowMode(1);
  editor->actRefresh->trigger();
  TfraGrant& frame = *editor->fraGrant;
  frame.lstGrant->clearSelection();
  for (int r = 0; r < frame.lstGrant->topLevelItemCount(); ++r)
    if (frame.lstGrant->topLevelItem(r)->text(0) == "U2") frame.lstGrant->topLevelItem(r)->setSelected(true);
  int select = -1;
  // Column 0 of the list holds the grantee, so the checklist index of a privilege is its header
  // column minus one.
  for (int c = 1; c < frame.lstGrant->columnCount(); ++c)
    if (frame.lstGrant->headerItem()->text(c) == "SELECT") select = c - 1;
  ASSERT_GE(select, 0);
  frame.chkGrant->ToggleL(select);
  symfoware::ClearStatementJournal();
  PreviewedCompile(*editor);
  // Only the GRANT is sent, without the TABLE keyword of the grants a compile sends again.
  EXPECT_EQ(Journal(), (Lines{"GRANT SELECT ON S1.V TO U2"}));
  EXPECT_EQ(Catalogue(*window).back(), "U2 SELECT");
  editor->Discard();
}

// A view of another schema over S1's table: opened, its compile replaces
// it, and a CREATE that fails leaves it as it was, readable.
TEST_F(ViewEditorTest, AViewOverAnotherSchemaCompilesAndAFailureLeavesIt) {
  TfrmObject* window = LogonWithView();
  window->ExecSQL("CREATE SCHEMA S2");
  window->ExecSQL("CREATE VIEW S2.X AS SELECT K, NM FROM S1.T WHERE K > 1");
  const TOpenArgs args{"S2", "X", kViewKind, kSourceMode, 0, ""};
  auto* editor = qobject_cast<TfrmView*>(TovObjectEditor::CreateEditor<TfrmView>(*window, args));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(Source(*editor).front().rfind("CREATE VIEW S2.X", 0), 0u);
  editor->txtSource->Lines().SetTextStr("CREATE VIEW S2.X AS SELECT K FROM S1.T\r\n;");
  editor->txtSource->OnChange();
  symfoware::ClearStatementJournal();
  // The CREATE of the view in S2 is made to fail as before, and only its DROP reaches the server
  // first.
  symfoware::FailStatementsMatching("^CREATE VIEW", "JYP9999E injected");
  PreviewedCompile(*editor, true);
  symfoware::ClearStatementFailures();
  EXPECT_EQ(Journal(), (Lines{"DROP VIEW S2.X", "failed: CREATE VIEW S2.X AS SELECT K FROM S1.T"}));
  // The view is still readable with its old WHERE K > 1, whose only row holds 二.
  EXPECT_EQ(Value(*window, "SELECT NM FROM S2.X"), "二");
  symfoware::ClearStatementJournal();
  PreviewedCompile(*editor);
  EXPECT_EQ(Journal(), (Lines{"DROP VIEW S2.X", "CREATE VIEW S2.X AS SELECT K FROM S1.T"}));
  // The new query has no WHERE, so both rows come back.
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM S2.X"), "2");
  editor->Discard();
}

TEST_F(ViewEditorTest, AChangedCommentKeepsTheGrantsToUsersAndRoles) {
  TfrmObject* window = LogonWithView();
  window->ExecSQL("CREATE ROLE R1");
  window->ExecSQL("GRANT SELECT, UPDATE ON TABLE S1.V TO ROLE R1");
  window->ExecSQL("GRANT INSERT ON TABLE S1.V TO U2 WITH GRANT OPTION");
  // The view's columns, its comments and every privilege on it (its query
  // comes back in the user's format).
  const auto catalogue = [&] {
    Lines rows = Catalogue(*window);
    rows.erase(rows.begin());
    for (const char* sql :
         {"SELECT M.COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_COMMENT M, RDBII_SYSTEM.RDBII_TABLE T WHERE "
          "M.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'V' AND M.COMMENT_TYPE = 'TV'",
          "SELECT P.GRANTEE || ' ' || P.PRIVILEGE_TYPE || ' ' || P.IS_GRANTABLE FROM RDBII_SYSTEM.RDBII_PRIVILEGES P, "
          "RDBII_SYSTEM.RDBII_TABLE T WHERE P.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'V' AND P.GRANTEE = 'U2' "
          "ORDER BY 1",
          "SELECT R.ROLE_NAME || ' ' || P.PRIVILEGE_TYPE FROM RDBII_SYSTEM.RDBII_ROLE_PRIV P, "
          "RDBII_SYSTEM.RDBII_ROLE R, RDBII_SYSTEM.RDBII_TABLE T WHERE R.ROLE_CODE = P.ROLE_CODE AND "
          "P.OBJECT_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'V' ORDER BY 1"})
      for (TovSQLQuery& q = window->OpenSQL(sql); !q.Eof(); q.Next()) rows.push_back(q.AsString(size_t{0}));
    return rows;
  };
  Lines expected = catalogue();
  // The last five rows: the view comment, U2's INSERT with grant option and SELECT without it, and
  // R1's two privileges.
  ASSERT_EQ(Lines(expected.end() - 5, expected.end()),
            (Lines{"ビュー", "U2 INSERT YES", "U2 SELECT NO", "R1 SELECT", "R1 UPDATE"}));
  TfrmView* editor = Open(*window, kDefineMode);
  ASSERT_NE(editor, nullptr);
  AppOption.ShowColumnSource = true;
  Edit(*editor->txtComment, "ビュー2");
  const Lines previewed = PreviewedCompile(*editor);
  ASSERT_GE(previewed.size(), 8u);
  // The compile sends the role's grants before the user's, and INSERT keeps WITH GRANT OPTION.
  EXPECT_EQ(Lines(previewed.end() - 8, previewed.end()),
            (Lines{"GRANT SELECT ON TABLE S1.V TO ROLE R1", ";", "GRANT UPDATE ON TABLE S1.V TO ROLE R1", ";",
                   "GRANT INSERT ON TABLE S1.V TO U2 WITH GRANT OPTION", ";", "GRANT SELECT ON TABLE S1.V TO U2", ";"}))
      << ::testing::PrintToString(previewed);
  EXPECT_FALSE(editor->Changed);
  // Only the comment row may change; every privilege row must match the one from before.
  expected[expected.size() - 5] = "ビュー2";
  EXPECT_EQ(catalogue(), expected);
  AppOption.ShowColumnSource = false;
  editor->Discard();
}

TEST_F(ViewEditorTest, AViewOthersUseStaysWhenItsDropIsRefused) {
  TfrmObject* window = LogonWithView();
  // W reads from V, which the test expects to make the server refuse V's DROP.
  window->ExecSQL("CREATE VIEW S1.W AS SELECT K FROM S1.V");
  const Lines before = Catalogue(*window);
  TfrmView* editor = Open(*window, kSourceMode);
  ASSERT_NE(editor, nullptr);
  editor->txtSource->Lines().SetTextStr("CREATE VIEW S1.V AS SELECT K FROM S1.T\r\n;");
  editor->txtSource->OnChange();
  symfoware::ClearStatementJournal();
  PreviewedCompile(*editor, true);
  // After the refused DROP, nothing else is sent, so the journal holds one entry.
  ASSERT_EQ(Journal().size(), 1u);
  EXPECT_EQ(Journal()[0].rfind("failed: DROP VIEW S1.V", 0), 0u) << Journal()[0];
  // The view, its comments and its grants are unchanged, and W still reads both rows.
  EXPECT_EQ(Catalogue(*window), before);
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM S1.W"), "2");
  EXPECT_TRUE(editor->Changed);
  // Changed is cleared by hand before Discard, since the failed compile left it set.
  editor->SetChanged(false);
  editor->Discard();
}

// Comments, a role name and the query holding a line break and a separator
// line: confirmed in the preview, every statement goes to the server whole.
TEST_F(ViewEditorTest, ALineBreakAndASeparatorLineInsideAStatementNeverCutIt) {
  TfrmObject* window = LogonWithView();
  // A CR LF, a line holding only the separator, and another CR LF, all put inside a comment, a
  // role name and the query.
  const std::string broken = "\r\n;\r\n";
  const std::string role = "R" + broken + "X";
  // QuoteIdent quotes the role name, which holds a line break.
  window->ExecSQL("CREATE ROLE " + QuoteIdent(role));
  window->ExecSQL("CREATE VIEW S1.W (K COMMENT 'a" + broken + "b', NM) COMMENT 'c" + broken +
                  "d' AS SELECT K, /* e" + broken + "f */ NM FROM S1.T");
  window->ExecSQL("GRANT SELECT ON TABLE S1.W TO ROLE " + QuoteIdent(role));
  symfoware::ClearStatementJournal();
  TfrmView* editor = Open(*window, kDefineMode, "W");
  ASSERT_NE(editor, nullptr);
  AppOption.ShowColumnSource = true;
  editor->chkCheckOption->click();
  const Lines previewed = PreviewedCompile(*editor);
  AppOption.ShowColumnSource = false;
  const Lines journal = Journal();
  // Exactly three statements show that no separator line inside the text split a statement.
  ASSERT_EQ(journal.size(), 3u) << ::testing::PrintToString(journal) << ::testing::PrintToString(previewed);
  EXPECT_EQ(journal[0], "DROP VIEW S1.W");
  EXPECT_EQ(journal[1].rfind("CREATE VIEW S1.W", 0), 0u) << journal[1];
  // Each broken part must appear intact inside the one CREATE statement.
  for (const std::string& part : {"'a" + broken + "b'", "'c" + broken + "d'", "/* e" + broken + "f */"})
    EXPECT_NE(journal[1].find(part), std::string::npos) << part;
  EXPECT_EQ(journal[2], "GRANT SELECT ON TABLE S1.W TO ROLE " + QuoteIdent(role));
  EXPECT_FALSE(editor->Changed);
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM S1.W"), "2");
  // The role's one privilege survives the DROP and the CREATE.
  EXPECT_EQ(Value(*window,
                  "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_ROLE_PRIV P, RDBII_SYSTEM.RDBII_TABLE T WHERE "
                  "P.OBJECT_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'W'"),
            "1");
  editor->Discard();
}

TEST_F(ViewEditorTest, ANewViewStartsFromItsSkeletonAndGainsItsPagesOnceMade) {
  TfrmObject* window = LogonWithView();
  TfrmView* editor = Open(*window, kDefineMode, "");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "VIEW - 新規");
  // A new view shows no page that needs an existing object, and it opens on the source page.
  for (QWidget* tab : {editor->tabDefine, editor->tabData, editor->tabExplan, editor->tabGrant, editor->tabCross})
    EXPECT_FALSE(TabShown(*editor, tab)) << tab->objectName().toStdString();
  EXPECT_EQ(editor->pagObject->currentWidget(), editor->tabSource);
  EXPECT_FALSE(editor->actDelete->isEnabled());

  // Leaving the name box with an empty source writes the skeleton; later
  // changes of the boxes replace the old names in it.
  editor->txtName->SaveText();
  editor->txtName->setText("NV");
  editor->txtNameExit(false);
  EXPECT_EQ(Source(*editor), (Lines{"CREATE VIEW S1.NV AS", "SELECT"}));
  editor->txtName->SaveText();
  editor->txtName->setText("NW");
  editor->txtNameExit(false);
  EXPECT_EQ(Source(*editor), (Lines{"CREATE VIEW S1.NW AS", "SELECT"}));

  editor->txtSource->Lines().SetTextStr("CREATE VIEW S1.NW AS\r\nSELECT NM FROM S1.T\r\n;");
  // The preview shows the source as typed, with no DROP because the view is new.
  EXPECT_EQ(PreviewedCompile(*editor), (Lines{"CREATE VIEW S1.NW AS", "SELECT NM FROM S1.T", ";"}));
  EXPECT_FALSE(editor->IsNew);
  EXPECT_EQ(editor->windowTitle().toStdString(), "VIEW - S1.NW @ ORVTEST");
  for (QWidget* tab : {editor->tabDefine, editor->tabData, editor->tabExplan, editor->tabGrant, editor->tabCross})
    EXPECT_TRUE(TabShown(*editor, tab)) << tab->objectName().toStdString();
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM S1.NW"), "2");

  // A remote connection has no access plan.
  window->Remote = true;
  TfrmView* remote = Open(*window, kDefineMode);
  ASSERT_NE(remote, nullptr);
  EXPECT_FALSE(TabShown(*remote, remote->tabExplan));
  EXPECT_TRUE(TabShown(*remote, remote->tabData));
  remote->Discard();
  window->Remote = false;

  // Deleting asks, runs the DROP and closes the window.
  symfoware::ClearStatementJournal();
  // The queued IDYES answers the deletion's confirmation box.
  env.Dialogs().QueueMessage(IDYES);
  editor->actDelete->trigger();
  EXPECT_EQ(Journal(), (Lines{"DROP VIEW S1.NW"}));
  EXPECT_EQ(Boxes().back(), "オブジェクトが削除されました。");
}

TEST_F(ViewEditorTest, TheDataAndPlanPagesShareTheConditions) {
  // PATH is saved here and set back by AtExit when the test ends, because UseStandinTools is
  // called next.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const AtExit restore([&path] { setenv("PATH", path.c_str(), 1); });
  testing_tools::UseStandinTools();
  TfrmObject* window = LogonWithView();
  TfrmView* editor = Open(*window, kDataMode);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->fraData->cdsData.RecordCount(), 2);
  // The condition panel starts in the data page's splitter.
  EXPECT_EQ(editor->pnlWhere->parentWidget(), static_cast<QWidget*>(editor->splData));
  EXPECT_FALSE(editor->actDelete->isEnabled()) << "not from the data page";
  EXPECT_EQ(editor->FieldComment("K"), "it's");

  // A host variable asks for its value first, then binds it.
  TovStringGrid& where = *editor->pnlWhere->grdWhere;
  ASSERT_EQ(where.Cells(kWhereName, 1), "K");
  where.SetCells(kWhereEqual, 1, ":P1");
  editor->pnlWhere->btnExec->trigger();
  EXPECT_FALSE(editor->pnlWhere->grdParam->isHidden());
  EXPECT_FALSE(editor->fraData->cdsData.Active());
  editor->pnlWhere->grdParam->SetCells(1, 1, "2");
  editor->pnlWhere->btnExec->trigger();
  EXPECT_EQ(editor->fraData->cdsData.RecordCount(), 1);

  // The plan page takes the panel and its conditions.
  where.SetCells(kWhereEqual, 1, "1");
  editor->pagObject->setCurrentWidget(editor->tabExplan);
  ASSERT_EQ(editor->pagObject->currentWidget(), editor->tabExplan);
  EXPECT_EQ(editor->pnlWhere->parentWidget(), static_cast<QWidget*>(editor->splExplan));
  EXPECT_EQ(editor->fraExplan->SQLText, "SELECT \"K\", \"NM\", \"IV\", \"AM\" FROM \"S1\".\"V\" WHERE K = 1 ");
  EXPECT_GT(editor->fraExplan->lstPlan->topLevelItemCount(), 0);
  editor->pagObject->setCurrentWidget(editor->tabData);
  EXPECT_EQ(editor->pnlWhere->parentWidget(), static_cast<QWidget*>(editor->splData));
  // After the panel comes back, the data page still holds one row.
  EXPECT_EQ(editor->fraData->cdsData.RecordCount(), 1);
  editor->Discard();
}

TEST_F(ViewEditorTest, ReportsFollowViewDefinitions) {
  AppOption.ShowColumnSource = false;
  TfrmObject* window = LogonWithView();
  std::string columns, select;
  // The loop makes 45 columns, C1 to C45, each selecting K.
  for (int i = 1; i <= 45; ++i) {
    columns += i > 1 ? ",C" : "C";
    columns += std::to_string(i);
    select += (i > 1 ? ", K" : "K");
  }
  window->ExecSQL("CREATE VIEW S1.W (" + columns + ") AS SELECT " + select + " FROM S1.T");
  // C1 gets the comment '=A1, which the report writes with a leading apostrophe, as row 11 shows.
  testing_odbc::WriteCatalogue(*window,
                               "INSERT INTO RDBII_SYSTEM.RDBII_COMMENT SELECT T.DB_CODE, T.SCHEMA_CODE, T.TABLE_CODE, "
                               "C.COLUMN_CODE, 0, 'CL', '=A1' FROM RDBII_SYSTEM.RDBII_TABLE T, "
                               "RDBII_SYSTEM.RDBII_COLUMN C "
                               "WHERE C.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'W' AND C.COLUMN_NAME = 'C1'");
  QDir().mkpath(QString::fromStdString(ShareDir + "xlsdef"));
  // The template named .xls is taken with the output's extension.
  Python("wb = openpyxl.Workbook()\nwb.active['D1'] = 'form'\nwb.save(p)", ShareDir + "xlsdef/vform.xlsx");
  // Each column takes two rows from BODYTOP 10, with the name in row 1 and the comment in row 2,
  // so C45 lands at 10 + 44 * 2 = 98, and rows 99 and 100 stay empty.
  Definition("view", R"(<OVDOC OVDOC-VERSION="2"><XLSDEF TYPE="VIEW" XLSFILE="vform.xls" BODYTOP="10" BODYCOUNT="20">
<HEADER NAME="SCHEMA" ROW="1" COL="1"/><HEADER NAME="VIEWNAME" ROW="1" COL="2"/><HEADER NAME="DDL" ROW="2" COL="1"/>
<BODY NAME="SEQ" ROW="1" COL="1"/><BODY NAME="COLUMNNAME" ROW="1" COL="2"/><BODY NAME="COMMENT" ROW="2" COL="2"/>
</XLSDEF></OVDOC>)");
  // The table definition does not show in the view editor's output menu.
  Definition("table", R"(<OVDOC OVDOC-VERSION="2"><XLSDEF TYPE="TABLE" BODYTOP="1" BODYCOUNT="1"/></OVDOC>)");

  TfrmView* editor = Open(*window, kDefineMode, "W");
  ASSERT_NE(editor, nullptr);
  Lines items;
  for (QAction* item : editor->popOutput->actions()) items.push_back(item->text().toStdString());
  EXPECT_EQ(items, (Lines{"印刷(&P)", "ファイル保存(&S)", "view"}));
  const std::string target = env.Path("out") + "/w.xlsx";
  editor->WriteReportFile("view", target);
  // The Python reads the header cells, the first DDL line, and the rows at the body's start and
  // end, and prints them for comparison.
  EXPECT_EQ(Python(R"(
ws = openpyxl.load_workbook(p).active
print(ws["A1"].value, ws["B1"].value, ws["D1"].value, ws["A2"].value.split("\r\n")[0])
for r in (10, 11, 12, 98, 99, 100):
    print(r, ws.cell(r, 1).value, ws.cell(r, 2).value))",
                   target),
            "S1 W form CREATE VIEW S1.W AS\n"
            "10 1 C1\n"
            "11 None '=A1\n"
            "12 2 C2\n"
            "98 45 C45\n"
            "99 None None\n"
            "100 None None");

  // The connection window's report: the stored extension, made unique.
  const TObjectReport* report = ObjectReport(kViewKind);
  ASSERT_NE(report, nullptr);
  const std::string folder = env.Path("each") + "/";
  AppOption.ExcelExt = ".XLSX";
  // The second report to the same folder gets 01 added to its name rather than replacing the
  // first.
  report->CreateReportFile(*window, "view", "S1", "W", folder);
  report->CreateReportFile(*window, "view", "S1", "W", folder);
  QStringList written = QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(written.size(), 2);
  EXPECT_EQ(written[0].toStdString(), "W.XLSX");
  EXPECT_EQ(written[1].toStdString(), "W01.XLSX");
  // The menu proposes the lower-case extension.
  QAction* item = nullptr;
  for (QAction* action : editor->mnuObject->actions())
    if (action->text() == "view") item = action;
  ASSERT_NE(item, nullptr);
  AppOption.ExcelDir = folder;
  // The queued file answers the save dialog; the name proposed is checked against ExcelDir and
  // W.xlsx in lower case.
  env.Dialogs().QueueFile(env.Path("out") + "/menu.xlsx");
  item->trigger();
  ASSERT_FALSE(env.Dialogs().files.empty());
  EXPECT_EQ(env.Dialogs().files.back().fileName, folder + "W.xlsx");
  EXPECT_EQ(Boxes().back(), "ファイルが出力されました。");
  editor->Discard();
}

}  // namespace
}  // namespace testing_objedit
