// The table editor's compile on the stand-in: comments and one added
// column altered, everything else re-created with its rows, storage,
// index and grants; a failure at any statement, at the definition report
// or at the copy's drop ends with the table as before or as after, and the
// rows somewhere a user is told of.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <sstream>

#include "app/fmainact.h"
#include "app/fobjddl.h"
#include "objedit/core/ftablecompile.h"
#include "objedit/fddlexec.h"
#include "objedit/fddlpreview.h"
#include "objedit/findex.h"
#include "objedit/ftable.h"
#include "objedit/rstorage.h"
#include "sqlwork/fsql.h"
#include "sqlwork/sqlregister.h"
#include "tests/objedit/tablecompile_fixture.h"
#include "tests/platform/whenshown.h"
#include "tests/standin/tools_sample.h"
#include "ui/ovcomctrls.h"
#include "ui/ovgrid.h"

namespace testing_objedit {
namespace {

constexpr const char* kViewQuestion = "テーブルの再作成により、次のオブジェクトが削除されます。\r\nS1.V\r\n処理を続行しますか？";

// The files under a folder, at any depth.
int FilesUnder(const std::string& folder) {
  int count = 0;
  for (QDirIterator it(QString::fromStdString(folder), QDir::Files, QDirIterator::Subdirectories); it.hasNext();
       it.next())
    ++count;
  return count;
}

TEST_F(TableCompileTest, CommentsAndOneAddedColumnAreAltered) {
  AppOption.SaveBeforeSource = true;
  AppOption.SaveBeforeSrcDir = env.Path("before") + "/";
  AppOption.SaveAfterSource = true;
  AppOption.SaveAfterSrcDir = env.Path("after") + "/";
  TfrmObject* window = LogonWithTable();
  const TTableState before = State(*window);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  Edit(*editor->txtComment, "表");
  editor->grdColumn->SetEditText(kColComment, 2, "件数");
  editor->grdColumn->SetEditText(kColName, 4, "C4");
  editor->grdColumn->SetEditText(kColType, 4, "DATE");
  ASSERT_FALSE(editor->NeedsRebuild());
  const Lines previewed = Compile(*editor);
  EXPECT_EQ(previewed.front(), "ALTER TABLE S1.T");
  EXPECT_EQ(Journal(), (Lines{"ALTER TABLE S1.T\r\nADD(C4                             DATE)",
                              "ALTER TABLE S1.T COMMENT '表'", "ALTER TABLE S1.T MODIFY C2 COMMENT '件数'"}));
  TTableState after = State(*window);
  EXPECT_EQ(after.Columns.back(), "C4 DT YES NULL");
  after.Columns.pop_back();
  EXPECT_EQ(after, before);
  EXPECT_EQ(editor->txtComment->text().toStdString(), "表");
  EXPECT_EQ(editor->grdColumn->Cells(kColComment, 2), "件数");
  EXPECT_FALSE(editor->Changed);
  EXPECT_EQ(FilesUnder(env.Path("before")), 1);
  EXPECT_EQ(FilesUnder(env.Path("after")), 1);

  Edit(*editor->txtComment, "");
  Compile(*editor);
  EXPECT_EQ(Journal().back(), "ALTER TABLE S1.T COMMENT OFF");
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_COMMENT WHERE COMMENT_TYPE = 'TV'"), "0");
  EXPECT_EQ(Boxes(), Lines{});
}

// A required column appended to a table without rows is added by ALTER
// TABLE as NOT NULL, the table not made again; a row leaving it NULL is
// refused after.
TEST_F(TableCompileTest, ARequiredColumnAppendedToAnEmptyTableIsAltered) {
  TfrmObject* window = LogonWithTable();
  window->ExecSQL("DELETE FROM S1.T");
  symfoware::ClearStatementJournal();
  const TTableState before = State(*window);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  editor->grdColumn->SetEditText(kColName, 4, "C4");
  editor->grdColumn->SetEditText(kColType, 4, "INTEGER");
  editor->grdColumn->SetEditText(kColNotNull, 4, "1");
  ASSERT_FALSE(editor->NeedsRebuild());
  Compile(*editor);
  EXPECT_EQ(Journal(), (Lines{"ALTER TABLE S1.T\r\nADD(C4                             INTEGER NOT NULL)"}));
  EXPECT_EQ(Boxes(), Lines{});
  TTableState after = State(*window);
  EXPECT_EQ(after.Columns.back(), "C4 IN NO NULL");
  after.Columns.pop_back();
  EXPECT_EQ(after, before);
  std::string refusal;
  try {
    window->ExecSQL("INSERT INTO S1.T (C1) VALUES ('A')");
  } catch (const std::exception& e) {
    refusal = e.what();
  }
  EXPECT_NE(refusal.find("JYP5012E NULL値は格納できません: T.C4"), std::string::npos) << refusal;
  window->ExecSQL("INSERT INTO S1.T (C1, C4) VALUES ('A', 4)");
  EXPECT_EQ(Column(*window, "SELECT C1 || CAST(C4 AS VARCHAR(20)) FROM S1.T"), Lines{"A4"});
}

// An index whose keys are expressions and descending columns is made again
// by a rebuild with the same keys in the same order.
TEST_F(TableCompileTest, ARebuildMakesAnIndexOfExpressionsAgainWithItsKeys) {
  TfrmObject* window = LogonWithTable();
  window->ExecSQL("CREATE INDEX S1.T.IXE KEY(C3 DESC, ABS(C2) + C3, UPPER(C1)) ON DBSPACE1");
  const std::string keys =
      "SELECT COALESCE(K.KEY_EXPRESSION, C.COLUMN_NAME) || ' ' || K.KEY_ORDER "
      "FROM RDBII_SYSTEM.RDBII_INDEX_KEY K JOIN RDBII_SYSTEM.RDBII_INDEX I ON I.INDEX_DSO_CODE = K.INDEX_DSO_CODE "
      "LEFT JOIN RDBII_SYSTEM.RDBII_COLUMN C ON C.TABLE_CODE = K.TABLE_CODE AND C.COLUMN_CODE = K.COLUMN_CODE WHERE "
      "I.INDEX_DSO_NAME = 'IXE' ORDER BY K.ORDINAL_POSITION";
  ASSERT_EQ(Joined(Column(*window, keys), ", "), "C3 DESC, ABS(C2) + C3 ASC, UPPER(C1) ASC");
  const TTableState before = State(*window);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  MoveC3Up(*editor);
  ASSERT_FALSE(Compile(*editor).empty());
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
    if (!e.Error.empty()) ADD_FAILURE() << e.Statement << " -> " << e.Error;
  EXPECT_EQ(Boxes(), Lines{});
  const TTableState after = State(*window);
  EXPECT_EQ(after.Indexes, before.Indexes);
  EXPECT_EQ(after.Rows, before.Rows);
  EXPECT_EQ(Joined(Column(*window, keys), ", "), "C3 DESC, ABS(C2) + C3 ASC, UPPER(C1) ASC");
}

// The tree's index list shows every key as the index editor does: columns,
// expressions and descending keys, double-clicked open in the index
// editor; a rebuild keeps them in the list, and the table's script with its
// indexes writes each index, one of expressions alone too.
TEST_F(TableCompileTest, TheTreeListsExpressionAndDescendingKeysThroughARebuildAndTheScript) {
  TfrmObject* window = LogonWithTable();
  window->ExecSQL("CREATE INDEX S1.T.IXE KEY(UPPER(C1), C2 DESC) ON DBSPACE1");
  window->ExecSQL("CREATE INDEX S1.T.IXF KEY(ABS(C2) + C3) ON DBSPACE1");
  const auto indexes = [](TfrmTable& editor) {
    Lines out;
    QTreeWidgetItem* root = editor.lstConst->topLevelItem(1);
    for (int i = 0; root && i < root->childCount(); ++i) {
      auto* node = static_cast<TovTreeNode*>(root->child(i));
      out.push_back(node->text(0).toStdString() + "|" + node->SubItem(1).toStdString());
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const Lines listed{"IXE|UPPER(C1), C2 DESC", "IXF|ABS(C2) + C3", "IX|C2"};
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(indexes(*editor), listed);

  // A double-click on the node of expressions alone opens it with its key.
  QTreeWidgetItem* root = editor->lstConst->topLevelItem(1);
  QTreeWidgetItem* expressions = nullptr;
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == "IXF") expressions = root->child(i);
  ASSERT_NE(expressions, nullptr);
  editor->activateWindow();
  editor->lstConst->scrollToItem(expressions);
  const QPoint at = editor->lstConst->visualItemRect(expressions).center();
  QTest::mouseClick(editor->lstConst->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(editor->lstConst->viewport(), Qt::LeftButton, {}, at);
  const std::vector<TfrmIndex*> opened = Windows<TfrmIndex>();
  ASSERT_EQ(opened.size(), 1u) << ::testing::PrintToString(Boxes());
  ASSERT_EQ(opened[0]->lstIdxCol->count(), 1);
  EXPECT_EQ(opened[0]->lstIdxCol->item(0)->text().toStdString(), "ABS(C2) + C3");
  opened[0]->close();

  MoveC3Up(*editor);
  ASSERT_FALSE(Compile(*editor).empty());
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
    if (!e.Error.empty()) ADD_FAILURE() << e.Statement << " -> " << e.Error;
  EXPECT_EQ(Boxes(), Lines{});
  EXPECT_EQ(indexes(*editor), listed);

  std::ostringstream script;
  TScriptArgs args;
  args.Schema = "S1";
  args.Name = "T";
  args.IncludeIndexes = true;
  TfrmTable::CreateScript(*window, args, script);
  for (const char* key : {"(C2)", "(UPPER(C1), C2 DESC)", "(ABS(C2) + C3)"})
    EXPECT_NE(script.str().find(key), std::string::npos) << key << "\n" << script.str();
}

TEST_F(TableCompileTest, AMovedColumnRebuildsTheTableWithItsRowsStorageIndexAndGrants) {
  TfrmObject* window = LogonWithTable();
  const TTableState before = State(*window);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->fraStorage->TableStorage().DsoName, "D1");
  MoveC3Up(*editor);
  const Lines previewed = Compile(*editor);
  ASSERT_FALSE(previewed.empty());
  EXPECT_EQ(Boxes(), Lines{});
  Lines journal = Journal();
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
    if (!e.Error.empty()) ADD_FAILURE() << e.Statement << " -> " << e.Error;
  ASSERT_GE(journal.size(), 12u) << ::testing::PrintToString(journal);
  EXPECT_EQ(journal[0].substr(0, 16), "CREATE TABLE S1.");
  EXPECT_EQ(journal[1].substr(0, 14), "INSERT INTO S1");
  EXPECT_EQ(journal[2], "DROP TABLE S1.T CASCADE");
  EXPECT_EQ(journal[3].substr(0, 19), "CREATE TABLE S1.T\r\n");
  // The rebuild's mark in the data source, on its copy.
  const std::string mark = "ALTER TABLE S1.T_" + journal[0].substr(18, 10) + " COMMENT 'orv rebuild: S1.T ";
  EXPECT_EQ(journal[4].substr(0, mark.size()), mark);
  // Beside it, in the same stage, what the rebuild takes down.
  const std::string definitions = "S1.T_" + journal[0].substr(18, 10) + kDefinitionsSuffix;
  EXPECT_EQ(journal[5].substr(0, 13 + definitions.size()), "CREATE TABLE " + definitions);
  size_t at = 6;
  while (at < journal.size() && journal[at].starts_with("INSERT INTO " + definitions)) ++at;
  EXPECT_GT(at, 6u);
  ASSERT_GE(journal.size(), at + 3);
  // The storage the server gave the new table, by the catalogue's name
  // for it, with the schema.
  EXPECT_EQ(journal[at], "DROP DSI S1.T CASCADE");
  EXPECT_EQ(journal[at + 1], "DROP DSO S1.T CASCADE");
  EXPECT_EQ(journal[at + 2].substr(0, 13), "CREATE DSO D1");
  // The copy goes with them.
  EXPECT_EQ(journal[journal.size() - 2].substr(0, 16), "DROP TABLE S1.T_");
  EXPECT_EQ(journal.back(), "DROP TABLE " + definitions);
  EXPECT_NE(std::find(journal.begin(), journal.end(), "GRANT INSERT ON TABLE S1.T TO ROLE R1"), journal.end());
  EXPECT_NE(std::find(journal.begin(), journal.end(), "GRANT SELECT ON TABLE S1.T TO U2 WITH GRANT OPTION"),
            journal.end());
  // The view the CASCADE took is made again from its whole definition.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "CREATE VIEW S1.V\r\n    (C1)\r\nAS\r\nSELECT C1 FROM S1.T"), 1)
      << ::testing::PrintToString(journal);

  const TTableState after = State(*window);
  EXPECT_EQ(after.Columns, (Lines{"C1 CH NO NULL", "C3 IN YES NULL", "C2 IN YES 0"}));
  EXPECT_EQ(after.Rows, before.Rows);
  EXPECT_EQ(after.Storage, before.Storage);
  EXPECT_EQ(after.Indexes, before.Indexes);
  // The grantee named like the schema is granted again; the owner is not.
  EXPECT_EQ(before.Grants, (Lines{"ROLE R1 INSERT", "S1 SELECT NO", "U2 SELECT YES"}));
  EXPECT_EQ(after.Grants, before.Grants);
  EXPECT_EQ(std::count_if(journal.begin(), journal.end(), [](const std::string& s) { return s.find("TO ADMIN") != s.npos; }),
            0);
  EXPECT_EQ(after.Views, Lines{"V"});
  EXPECT_EQ(Column(*window, "SELECT C1 FROM S1.V ORDER BY 1"), (Lines{"A", "B", "C"}));
  EXPECT_EQ(after.Copies, Lines{});
  // The window shows the table anew, its copy under a new time stamp.
  EXPECT_FALSE(editor->Changed);
  EXPECT_EQ(editor->grdColumn->Cells(kColName, 2), "C3");
  EXPECT_EQ(editor->grdColumn->Objects(kColName, 2).toInt(), 2);
}

TEST_F(TableCompileTest, ARebuiltTableKeepsItsTriggerAndShowsEveryColumnOnItsDataPage) {
  TfrmObject* window = LogonWithTable();
  window->ExecSQL("CREATE TRIGGER S1.TR BEFORE INSERT ON S1.T REFERENCING NEW AS N FOR EACH ROW WHEN (N.C3 > 0)\r\n"
                  "INSERT INTO S1.T VALUES ('Z', 0, 0);");
  const std::string trigger =
      "SELECT TRIG_NAME || '|' || EVENT_OBJ_TBL_NAME || '|' || EVENT_MANIPURATION || '|' || COND_TIMING || '|' || "
      "ACTION_CONDITION || '|' || ACTION_STMT_LIST FROM RDBII_SYSTEM.RDBII_TRIGGER WHERE TRIG_NAME = 'TR'";
  const Lines before = Column(*window, trigger);
  ASSERT_EQ(before.size(), 1u);
  symfoware::ClearStatementJournal();
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  // A choice of the data page's columns ends with the compile.
  editor->DisplayColumns = {"C2"};
  MoveC3Up(*editor);
  ASSERT_FALSE(Compile(*editor).empty());
  EXPECT_EQ(editor->DisplayColumns, (Lines{"C1", "C3", "C2"}));
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
    if (!e.Error.empty()) ADD_FAILURE() << e.Statement << " -> " << e.Error;
  const Lines journal = Journal();
  EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                          [](const std::string& s) { return s.rfind("CREATE TRIGGER S1.TR\r\n", 0) == 0; }),
            1)
      << ::testing::PrintToString(journal);
  EXPECT_EQ(Column(*window, trigger), before);
  EXPECT_EQ(State(*window).Columns, (Lines{"C1 CH NO NULL", "C3 IN YES NULL", "C2 IN YES 0"}));
}

TEST_F(TableCompileTest, RowsGivenUpAskFirstAndANoRunsNothing) {
  AppOption.BackupData = false;
  TfrmObject* window = LogonWithTable();
  const TTableState before = State(*window);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  editor->grdColumn->SetEditText(kColName, 3, "C9");  // renamed
  env.Dialogs().QueueMessage(IDNO);
  editor->actCompile->trigger();
  EXPECT_EQ(Boxes(), Lines{"テーブルを再作成する為、既存のデータは全て失われます。\r\nまた、テーブルの作成に失敗しても、"
                           "テーブルは削除されますのでご注意ください。\r\n処理を続行しますか？"});
  EXPECT_EQ(Journal(), Lines{});
  EXPECT_EQ(State(*window), before);
  EXPECT_TRUE(editor->Changed);

  env.Dialogs().messages.clear();
  env.Dialogs().QueueMessage(IDYES);
  Compile(*editor);
  const TTableState after = State(*window);
  EXPECT_EQ(after.Columns, (Lines{"C1 CH NO NULL", "C2 IN YES 0", "C9 IN YES NULL"}));
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM S1.T"), "0");
  EXPECT_EQ(after.Indexes, before.Indexes);
  EXPECT_EQ(after.Copies, Lines{});
}

TEST_F(TableCompileTest, ARenamedColumnKeepsItsRowsAndADeletedOneLosesThem) {
  TfrmObject* window = LogonWithTable();
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  editor->grdColumn->SetEditText(kColName, 3, "C9");
  editor->grdColumn->FocusCell(kColName, 2);
  editor->btnColDelete->trigger();
  const Lines previewed = Compile(*editor);
  const TTableState after = State(*window);
  EXPECT_EQ(after.Columns, (Lines{"C1 CH NO NULL", "C9 IN YES NULL"}));
  EXPECT_EQ(Column(*window, "SELECT C1 || '|' || COALESCE(CAST(C9 AS VARCHAR(20)), '-') FROM S1.T ORDER BY 1"),
            (Lines{"A|10", "B|-", "C|30"}));
  EXPECT_EQ(after.Copies, Lines{});
  // The index on the deleted C2 goes with it, as on a server; the preview
  // says so and makes it nowhere.
  EXPECT_EQ(after.Indexes, Lines{});
  EXPECT_EQ(std::count(previewed.begin(), previewed.end(), std::string(kIndexGoneNote) + "S1.IX"), 1);
  EXPECT_TRUE(std::none_of(previewed.begin(), previewed.end(),
                           [](const std::string& line) { return line.starts_with("CREATE INDEX"); }));
}

TEST_F(TableCompileTest, TheSourcePageSetsTheRowsAsideAndLeavesThemInTheCopy) {
  TfrmObject* window = LogonWithTable();
  const TTableState before = State(*window);
  const TOpenArgs args{"S1", "T", kTableKind, 1, 0, ""};
  auto* editor = qobject_cast<TfrmTable*>(TovObjectEditor::CreateEditor<TfrmTable>(*window, args));
  ASSERT_NE(editor, nullptr);
  env.Dialogs().QueueMessage(IDNO);
  editor->actCompile->trigger();
  const Lines question{"ソース修正時には、既存のデータは別テーブルに退避され、再作成後のテーブルは空になります。\r\n"
                       "処理を続行しますか？"};
  EXPECT_EQ(Boxes(), question);
  EXPECT_EQ(Journal(), Lines{});
  env.Dialogs().messages.clear();
  env.Dialogs().QueueMessage(IDYES);
  Compile(*editor);
  EXPECT_EQ(Boxes(), Lines{question[0]});
  const TTableState after = State(*window);
  EXPECT_EQ(after.Columns, before.Columns);
  EXPECT_EQ(after.Rows, Lines{});
  ASSERT_EQ(after.Copies.size(), 1u);
  EXPECT_EQ(RowsOf(*window, after.Copies[0]), before.Rows);
}

// An index keyed on a column the edited source no longer declares goes
// with it, as on a server: named once in the preview and made nowhere; the
// other index, the grants and the view come back, the rows wait in the copy.
TEST_F(TableCompileTest, TheSourcePageLeavesOutTheIndexOnAColumnItNoLongerDeclares) {
  struct Case {
    const char* what;
    const char* c2;  // what takes the place of C2's line
    Lines columns;
    Lines indexes;
  };
  const Lines kept{"C1 CH NO NULL", "C2 IN YES 0", "C3 IN YES NULL"};
  const std::vector<Case> cases{
      {"deleted, named in comments", "    -- C2 INTEGER DEFAULT 0,\r\n    /* C2, */",
       {"C1 CH NO NULL", "C3 IN YES NULL"}, {"IX3"}},
      {"renamed in lower case, quoted", "    \"c2\" INTEGER DEFAULT 0,",
       {"C1 CH NO NULL", "c2 IN YES 0", "C3 IN YES NULL"}, {"IX3"}},
      {"written in lower case, unquoted: the same name", "    c2 INTEGER DEFAULT 0,", kept, {"IX", "IX3"}},
  };
  TfrmObject* window = LogonWithTable();
  const std::string other = "CREATE INDEX S1.T.IX3 KEY(C3) ON DBSPACE1";
  const std::string c2Line = "\r\n    C2 ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window->ExecSQL(other);
    symfoware::ClearStatementJournal();
    const TTableState before = State(*window);
    const TOpenArgs args{"S1", "T", kTableKind, 1, 0, ""};
    auto* editor = qobject_cast<TfrmTable*>(TovObjectEditor::CreateEditor<TfrmTable>(*window, args));
    ASSERT_NE(editor, nullptr);
    std::string source = editor->txtSource->Lines().GetTextStr();
    const size_t at = source.find(c2Line);
    ASSERT_NE(at, std::string::npos) << source;
    const size_t end = source.find("\r\n", at + c2Line.size());
    source.replace(at + 2, end - at - 2, c.c2);
    editor->txtSource->Lines().SetTextStr(source);
    editor->txtSource->OnChange();
    env.Dialogs().QueueMessage(IDYES);  // the rows set aside
    const Lines previewed = Compile(*editor);
    for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
      if (!e.Error.empty()) ADD_FAILURE() << e.Statement << " -> " << e.Error;
    TTableState after = State(*window);
    EXPECT_EQ(after.Columns, c.columns);
    std::sort(after.Indexes.begin(), after.Indexes.end());
    EXPECT_EQ(after.Indexes, c.indexes);
    const bool gone = c.indexes.size() < before.Indexes.size();
    EXPECT_EQ(std::count(previewed.begin(), previewed.end(), std::string(kIndexGoneNote) + "S1.IX"), gone ? 1 : 0);
    EXPECT_EQ(std::count(previewed.begin(), previewed.end(), "CREATE DSO IX"), gone ? 0 : 1);
    EXPECT_EQ(after.Grants, before.Grants);
    EXPECT_EQ(after.Views, before.Views);
    EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM S1.T"), "0");
    ASSERT_EQ(after.Copies.size(), 1u);
    EXPECT_EQ(RowsOf(*window, after.Copies[0]), before.Rows);
    editor->SetChanged(false);
    editor->Discard();
    window->ExecSQL("DROP TABLE S1.T CASCADE");
    window->ExecSQL("DROP TABLE S1." + after.Copies[0]);
    env.Dialogs().messages.clear();
    MakeTable(*window);
  }
}

TEST_F(TableCompileTest, ATableMadeAgainBehindTheWindowStopsTheCompileBeforeAnythingRuns) {
  TfrmObject* window = LogonWithTable();
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  // Made again behind the window's back: the same names under new codes.
  window->ExecSQL("DROP TABLE S1.T CASCADE");
  window->ExecSQL("CREATE TABLE S1.T (C1 CHAR(4) NOT NULL, C2 INTEGER, C3 INTEGER, PRIMARY KEY(C1))");
  window->ExecSQL("INSERT INTO S1.T VALUES ('Z', 9, 9)");
  symfoware::ClearStatementJournal();
  MoveC3Up(*editor);
  editor->actCompile->trigger();
  // Refused before anything is built from it, saying what changed; the
  // window reads the table again.
  const Lines boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("テーブル S1.T は、このウィンドウで定義を読み込んだ後に", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find("列が削除されて作り直されています。"), std::string::npos) << boxes[0];
  EXPECT_EQ(Journal(), Lines{});
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM S1.T"), "1");
  EXPECT_FALSE(editor->Changed);
}

TEST_F(TableCompileTest, ARemoteConnectionRunsOneStageWithoutTheReport) {
  TfrmObject* window = LogonWithTable();
  window->Remote = true;
  setenv("SYMFOWARE_TOOL_FAIL", "rdbprt:code", 1);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  MoveC3Up(*editor);
  Compile(*editor);
  const Lines journal = Journal();
  EXPECT_EQ(std::count_if(journal.begin(), journal.end(), [](const std::string& s) { return s.find("DSI") != s.npos; }),
            0);
  EXPECT_EQ(State(*window).Columns, (Lines{"C1 CH NO NULL", "C3 IN YES NULL", "C2 IN YES 0"}));
  EXPECT_EQ(State(*window).Rows, (Lines{"A|1|10", "B|2|-", "C|-|30"}));
  EXPECT_EQ(Boxes(), Lines{});
}

// A failure at each statement of both stages (injected once), at the
// report, at the copy's drop and during the way back; the view taken by
// the CASCADE comes back through its own script writer.
using TableCompileFailureTest = TableCompileTest;

// A view whose definition the catalogue cannot give is named in a question
// and a Yes gives it up.
using TableCompileUnwrittenViewTest = TableCompileTest;

TEST_F(TableCompileUnwrittenViewTest, TheViewIsNamedAndAYesDropsIt) {
  TfrmObject* window = LogonWithTable();
  testing_odbc::WriteCatalogue(*window, "DELETE FROM RDBII_SYSTEM.RDBII_DESCRIPTION WHERE DESC_TYPE = 'V'");
  symfoware::ClearStatementJournal();
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  MoveC3Up(*editor);
  env.Dialogs().QueueMessage(IDNO);
  editor->actCompile->trigger();
  EXPECT_EQ(Boxes(), Lines{kViewQuestion});
  EXPECT_EQ(Journal(), Lines{});
  EXPECT_EQ(State(*window).Views, Lines{"V"});

  env.Dialogs().messages.clear();
  AcceptLosingTheView();
  Compile(*editor);
  EXPECT_EQ(Boxes(), Lines{kViewQuestion});
  EXPECT_EQ(State(*window).Columns, (Lines{"C1 CH NO NULL", "C3 IN YES NULL", "C2 IN YES 0"}));
  EXPECT_EQ(State(*window).Views, Lines{});
}

TEST_F(TableCompileFailureTest, EveryFailureLeavesTheTableAsBeforeOrAfter) {
  struct Case {
    const char* pattern;
    bool dropped;  // the failure comes after the table's drop
  };
  const std::vector<Case> cases{
      {"^CREATE TABLE S1\\.T_", false},
      {"^INSERT INTO S1\\.T_", false},
      {"^DROP TABLE S1\\.T CASCADE", false},
      {"^CREATE TABLE S1\\.T\\s", true},
      {"^DROP DSI S1\\.T ", true},
      {"^DROP DSO S1\\.T ", true},
      {"^CREATE DSO D1", true},
      {"^CREATE DSI D1A", true},
      {"^CREATE (INDEX S1\\.T\\.IX|DSO IX)", true},
      {"^GRANT SELECT ON TABLE S1\\.T TO U2", true},
      {"^GRANT INSERT ON TABLE S1\\.T TO ROLE", true},
      {"^INSERT INTO S1\\.T\\s", true},
      {"^CREATE VIEW", true},
  };
  TfrmObject* window = LogonWithTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const TTableState before = State(*window);
    TfrmTable* editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    MoveC3Up(*editor);
    symfoware::FailStatementsMatching(c.pattern, "JYP9999E injected", 1);
    Compile(*editor);
    symfoware::ClearStatementFailures();
    EXPECT_EQ(State(*window), before);
    EXPECT_TRUE(editor->NeedsRebuild() || c.dropped);
    editor->SetChanged(false);
    editor->Discard();
    window->ExecSQL("DROP TABLE S1.T CASCADE");
    for (const std::string& copy : Column(*window, std::string("SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE "
                                                               "WHERE ") + kCopyPattern))
      window->ExecSQL("DROP TABLE S1." + copy);
    env.Dialogs().messages.clear();
    MakeTable(*window);
  }
}

// A type its rows cannot take (CHAR to INTEGER over 'A', 'B', 'C') fails
// the copy back: the rebuild goes back, with every row.
TEST_F(TableCompileFailureTest, ARetypeItsRowsCannotTakeGoesBackWithEveryRow) {
  TfrmObject* window = LogonWithTable();
  const TTableState before = State(*window);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  editor->grdColumn->SetEditText(kColType, 1, "INTEGER");
  // Asked before anything is dropped; No runs nothing.
  const std::string question =
      "次の列の型または長さを変更します: C1\r\n"
      "新しい型に変換できない値の行があると、再作成は行われず元の状態に戻ります。\r\n処理を続行しますか？";
  env.Dialogs().QueueMessage(IDNO);
  editor->actCompile->trigger();
  EXPECT_EQ(Boxes(), Lines{question});
  EXPECT_EQ(State(*window), before);
  env.Dialogs().QueueMessage(IDYES);
  const Lines previewed = Compile(*editor);
  EXPECT_EQ(Boxes().at(1), question);
  EXPECT_NE(std::find(previewed.begin(), previewed.end(), "    C1                             INTEGER NOT NULL,"),
            previewed.end())
      << "no length on INTEGER";
  EXPECT_EQ(State(*window), before);
  EXPECT_EQ(Column(*window, "SELECT C1 FROM S1.T ORDER BY 1"), (Lines{"A", "B", "C"}));
  editor->SetChanged(false);
}

TEST_F(TableCompileFailureTest, AFailedCopyDropLeavesTheCopyAndNamesIt) {
  TfrmObject* window = LogonWithTable();
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  MoveC3Up(*editor);
  symfoware::FailStatementsMatching("^DROP TABLE S1\\.T_", "JYP9999E injected");
  Compile(*editor);
  const TTableState after = State(*window);
  EXPECT_EQ(after.Columns, (Lines{"C1 CH NO NULL", "C3 IN YES NULL", "C2 IN YES 0"}));
  ASSERT_EQ(after.Copies.size(), 1u);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("DROP TABLE S1." + after.Copies[0]), std::string::npos) << Boxes()[0];
  EXPECT_EQ(after.Views, Lines{"V"});
}

TEST_F(TableCompileFailureTest, AFailedWayBackKeepsEveryRowInTheCopyAndSaysSo) {
  TfrmObject* window = LogonWithTable();
  const TTableState before = State(*window);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  MoveC3Up(*editor);
  symfoware::FailStatementsMatching("^CREATE DSO D1", "JYP9999E injected", 1);
  symfoware::FailStatementsMatching("^INSERT INTO S1\\.T \\(", "JYP9999E injected");
  Compile(*editor);
  const TTableState after = State(*window);
  ASSERT_EQ(after.Copies.size(), 1u);
  EXPECT_EQ(RowsOf(*window, after.Copies[0]), before.Rows);
  ASSERT_FALSE(Boxes().empty());
  // The rows' statement is named with the server's reason; the hold that
  // could not bring them back is rolled back whole, its steps named.
  const std::string copy = "S1." + after.Copies[0];
  EXPECT_EQ(Boxes().back().rfind("テーブルを元に戻せませんでした。データは " + copy + " に残っています。\r\nINSERT INTO S1.T (C1, "
                                 "C2, C3) SELECT C1, C2, C3 FROM " + copy + ": JYP9999E injected\r\n次のものは元に戻せませんでした。",
                                 0),
            0u)
      << Boxes().back();
}

// The definition report failing as the compile starts, in each way the
// tool can fail: nothing runs, nothing is dropped, and the user is told.
TEST_F(TableCompileFailureTest, AnUnreadableReportDropsNothing) {
  TfrmObject* window = LogonWithTable();
  const TTableState before = State(*window);
  for (const char* mode : {"rdbprt:code", "rdbprt:error", "rdbprt:silent"}) {
    SCOPED_TRACE(mode);
    TfrmTable* editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    MoveC3Up(*editor);
    setenv("SYMFOWARE_TOOL_FAIL", mode, 1);
    env.Dialogs().messages.clear();
    symfoware::ClearStatementJournal();
    Compile(*editor);
    unsetenv("SYMFOWARE_TOOL_FAIL");
    EXPECT_EQ(Journal(), Lines{});
    EXPECT_EQ(State(*window), before);
    const Lines boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "定義情報を読み込めませんでした。");
    EXPECT_TRUE(editor->Changed);
    editor->SetChanged(false);
    editor->Discard();
  }
}

class TableCompileProgramTest : public TableCompileTest {
 protected:
  TableCompileProgramTest() {
    ClearActionHandlers();
    RegisterUi(*main);
    RegisterSqlWork();
    RegisterObjEdit();
  }
};

TEST_F(TableCompileProgramTest, ATableOpenedThroughDefinitionIsRebuiltThroughItsCompile) {
  TfrmObject* window = LogonWithTable();
  const TTableState before = State(*window);
  main->actMain->Action("actViewSQL")->trigger();
  TfrmSQL* sql = Windows<TfrmSQL>().back();
  sql->txtSQL->Lines().SetTextStr("S1.T");
  sql->txtSQL->SelectAll();
  sql->txtSQL->clearFocus();
  sql->txtSQL->setFocus();
  QApplication::processEvents();
  main->actMain->Action("actEditOpen")->trigger();
  ASSERT_EQ(Windows<TfrmTable>().size(), 1u);
  TfrmTable* editor = Windows<TfrmTable>().front();
  MoveC3Up(*editor);
  Compile(*editor);
  const TTableState after = State(*window);
  EXPECT_EQ(after.Columns, (Lines{"C1 CH NO NULL", "C3 IN YES NULL", "C2 IN YES 0"}));
  EXPECT_EQ(after.Rows, before.Rows);
  EXPECT_EQ(after.Indexes, before.Indexes);
  EXPECT_EQ(after.Storage, before.Storage);
  EXPECT_EQ(after.Grants, before.Grants);
  EXPECT_EQ(after.Copies, Lines{});
  EXPECT_EQ(after.Views, Lines{"V"});
  EXPECT_EQ(Boxes(), Lines{});
}

}  // namespace
}  // namespace testing_objedit
