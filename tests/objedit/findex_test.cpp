// The index editor on the stand-in: new and existing indexes at each
// catalogue level, compiled through the preview and the execution window,
// checked in the statement journal and the catalogue.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTimer>
#include <QGroupBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <sstream>

#include "editor/ovmemo.h"
#include "objedit/fddlexec.h"
#include "objedit/fddlpreview.h"
#include "objedit/ffldlist.h"
#include "objedit/findex.h"
#include "objedit/rstorage.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"
#include "tests/objedit/objedit_fixture.h"
#include "tests/platform/whenshown.h"
#include "tests/standin/tools_sample.h"
#include "ui/ovgrid.h"
#include "ui/ovstdctl.h"

namespace testing_objedit {
namespace {

// Every test starts with the preview and auto-close on and with the class-wide default index sizes
// reset.
class IndexEditorTest : public ObjEditTest {
 protected:
  IndexEditorTest() {
    testing_tools::UseStandinTools();
    // Clears any tool failure switch left in the environment by an earlier test.
    unsetenv("SYMFOWARE_TOOL_FAIL");
    AppOption.ShowDDL = true;
    AppOption.CloseDDL = true;
    // DefIdxSize is static on TfrmIndex, and tests compare it with an empty value, so each test
    // starts from empty.
    TfrmIndex::DefIdxSize = {};
  }
  // Failures registered with FailStatementsMatching are cleared so they cannot fail statements in
  // later tests.
  ~IndexEditorTest() override { symfoware::ClearStatementFailures(); }

  // A logon with table S1.T at the given level.
  TfrmObject* Prepared(int level, bool remote = false) {
    TfrmObject* window = Logon();
    window->ExecSQL("CREATE TABLE S1.T (C1 CHAR(4), C2 INTEGER, C3 INTEGER)");
    // The level is set after the table exists; tests change it further to pick the form of the
    // statement.
    window->CatalogLevel = level;
    window->Remote = remote;
    // Cleared so the journal holds only statements that the editor runs.
    symfoware::ClearStatementJournal();
    return window;
  }
  // Arguments with a table but no name give a new index on S1.T; its title says so.
  TfrmIndex* NewIndex(TfrmObject& window) {
    TOpenArgs args;
    args.Schema = "S1";
    args.Kind = kIndexKind;
    args.Table = "T";
    return qobject_cast<TfrmIndex*>(TovObjectEditor::CreateEditor<TfrmIndex>(window, args));
  }
  TfrmIndex* Existing(TfrmObject& window, const std::string& name, uint8_t mode = 0) {
    // The fields are, in order: schema, name, kind, page mode, and then two trailing values left
    // zero and empty.
    TOpenArgs args{"S1", name, kIndexKind, mode, 0, ""};
    return qobject_cast<TfrmIndex*>(TovObjectEditor::CreateEditor<TfrmIndex>(window, args));
  }
  // A logon with table S1.T whose level the missing level-11 parameter
  // reduced to 10.
  TfrmObject* ReducedLogon() {
    {
      // Deletes the parameter row directly in the catalogue file before logon, so the logon
      // reduces the level. The block ends the file object's life before Logon opens the catalogue.
      symfoware::SqliteFile catalogue(symfoware::SchemaFilePath(odbc.Path("ORVTEST"), symfoware::kCatalogueSchema));
      QSqlQuery q(catalogue.Database());
      EXPECT_TRUE(q.exec("DELETE FROM RDBII_SYS_PRM WHERE PARAMETER_NAME = 'CHOOSE_TID_UNION'"));
    }
    TfrmObject* window = Logon();
    window->ExecSQL("CREATE TABLE S1.T (C1 CHAR(4), C2 INTEGER, C3 INTEGER)");
    return window;
  }
  // Selects the columns in the table list and adds them to the key.
  static void AddKeys(TfrmIndex& editor, const Lines& columns) {
    // Adding one column per click makes the key order follow the order given.
    for (const std::string& column : columns) {
      editor.lstTabCol->clearSelection();
      const auto items = editor.lstTabCol->findItems(QString::fromStdString(column), Qt::MatchExactly);
      ASSERT_EQ(items.size(), 1) << column;
      items.front()->setSelected(true);
      editor.btnIns->click();
    }
  }
  static Lines Keys(const TfrmIndex& editor) {
    Lines keys;
    for (int i = 0; i < editor.lstIdxCol->count(); ++i) keys.push_back(editor.lstIdxCol->item(i)->text().toStdString());
    return keys;
  }
  // The first values of a query's rows.
  static Lines Rows(TfrmObject& window, const std::string& sql) {
    // Only the first column of each row is read.
    Lines rows;
    for (TovSQLQuery& q = window.OpenSQL(sql); !q.Eof(); q.Next()) rows.push_back(q.AsString(size_t{0}));
    return rows;
  }
  // The index's key column names in key position order, joined through the column-usage rows of
  // list type I.
  Lines IndexKeys(TfrmObject& window, const std::string& index) {
    return Rows(window, "SELECT C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_INDEX I, RDBII_SYSTEM.RDBII_COLUMN_USAGE U, "
                        "RDBII_SYSTEM.RDBII_COLUMN C WHERE I.INDEX_DSO_NAME = '" + index + "' AND U.OBJECT_CODE = "
                        "I.INDEX_DSO_CODE AND U.LIST_TYPE = 'I' AND C.TABLE_CODE = U.TABLE_CODE AND C.COLUMN_CODE = "
                        "U.COLUMN_CODE ORDER BY U.ORDINAL_POSITION");
  }
};

TEST_F(IndexEditorTest, BelowLevelTenANewIndexIsCreatedOnItsSpaceAndTheWindowCloses) {
  TfrmObject* window = Prepared(9);
  TfrmIndex* editor = NewIndex(*window);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "INDEX - 新規");
  // Only the database space is offered.
  EXPECT_FALSE(editor->fraStorage->pnlStorageType->isHidden());
  EXPECT_TRUE(editor->fraStorage->pagStorage->isHidden());
  EXPECT_TRUE(editor->fraStorage->pnlDSI->isHidden());
  EXPECT_EQ(editor->fraStorage->cmbTBS->currentText().toStdString(), "DBSPACE1");
  Edit(*editor->txtName, "I");
  AddKeys(*editor, {"C1", "C2"});
  // The preview shows the statement line by line with a closing ";". The journal holds the same
  // statement sent as one text, with CR LF between the lines and no ";".
  EXPECT_EQ(PreviewedCompile(*editor), (Lines{"CREATE INDEX S1.T.I", "KEY(C1, C2)", "ON DBSPACE1", ";"}));
  EXPECT_EQ(Journal(), (Lines{"CREATE INDEX S1.T.I\r\nKEY(C1, C2)\r\nON DBSPACE1"}));
  EXPECT_EQ(IndexKeys(*window, "I"), (Lines{"C1", "C2"}));
  EXPECT_EQ(Boxes(), Lines{kScriptRunFinished});
  // With CloseDDL on, a good compile closes the editor.
  EXPECT_TRUE(Windows<TfrmIndex>().empty());
}

TEST_F(IndexEditorTest, AnIndexOfATemporaryTableOrAtAReducedLevelHasNoOn) {
  TfrmObject* window = Prepared(9);
  window->ExecSQL("CREATE INDEX S1.T.I KEY(C1) ON DBSPACE1");
  // Setting TABLE_TYPE to TD, which the editor reads into TableType, removes the ON clause even at
  // level 9.
  testing_odbc::WriteCatalogue(*window, "UPDATE RDBII_SYSTEM.RDBII_TABLE SET TABLE_TYPE = 'TD' WHERE TABLE_NAME = 'T'");
  TfrmIndex* editor = Existing(*window, "I");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->TableType, "TD");
  AddKeys(*editor, {"C3"});
  // For an existing index the script drops the DSO with CASCADE and then creates it again with key
  // C1 followed by the added C3.
  EXPECT_EQ(PreviewedCompile(*editor), (Lines{"DROP DSO I CASCADE", ";", "CREATE INDEX S1.T.I", "KEY(C1, C3)", ";"}));
  EXPECT_EQ(IndexKeys(*window, "I"), (Lines{"C1", "C3"}));
  EXPECT_TRUE(Windows<TfrmIndex>().empty());
}

// Keys that are expressions or descending columns are shown as written and
// kept by a compile that adds a column, in both forms of the statement;
// taken out, one goes.
TEST_F(IndexEditorTest, ExpressionAndDescendingKeysAreShownAndKeptByACompile) {
  struct Case {
    int level;
    Lines compiled;
  };
  // Level 9 gives the CREATE INDEX form with ON. Level 11 gives the DSO form, whose later storage
  // lines are not compared.
  const Case cases[] = {
      {9, {"DROP DSO I CASCADE", ";", "CREATE INDEX S1.T.I", "KEY(C1 DESC, UPPER(C1), ABS(C2) + 1, C3)", "ON DBSPACE1", ";"}},
      {11, {"DROP DSO I CASCADE", ";", "CREATE DSO I", "INDEX ON S1.T(C1 DESC, UPPER(C1), ABS(C2) + 1, C3)"}},
  };
  // Logon at level 0; each case sets its own level before it creates the index.
  TfrmObject* window = Prepared(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    window->CatalogLevel = c.level;
    window->ExecSQL("CREATE INDEX S1.T.I KEY(C1 DESC, UPPER(C1), ABS(C2) + 1) ON DBSPACE1");
    TfrmIndex* editor = Existing(*window, "I");
    ASSERT_NE(editor, nullptr);
    // Keys come back as written: one descending column and two expressions.
    EXPECT_EQ(Keys(*editor), (Lines{"C1 DESC", "UPPER(C1)", "ABS(C2) + 1"}));
    AddKeys(*editor, {"C3"});
    const Lines compiled = PreviewedCompile(*editor);
    ASSERT_GE(compiled.size(), c.compiled.size());
    EXPECT_EQ(Lines(compiled.begin(), compiled.begin() + static_cast<std::ptrdiff_t>(c.compiled.size())), c.compiled);
    // Plain column keys are stored by column code and expression keys by their text, so the
    // expected rows need each column's code.
    const auto code = [&](const std::string& column) {
      return Value(*window, "SELECT CAST(COLUMN_CODE AS VARCHAR(20)) FROM RDBII_SYSTEM.RDBII_COLUMN WHERE "
                            "COLUMN_NAME = '" + column + "'");
    };
    // Expected rows: C1 by code DESC, both expressions as text ASC, and C3 by code ASC, in key
    // position order.
    EXPECT_EQ(Rows(*window, "SELECT COALESCE(K.KEY_EXPRESSION, CAST(K.COLUMN_CODE AS VARCHAR(20))) || ' ' || "
                            "K.KEY_ORDER FROM RDBII_SYSTEM.RDBII_INDEX_KEY K, RDBII_SYSTEM.RDBII_INDEX I WHERE "
                            "I.INDEX_DSO_NAME = 'I' AND K.INDEX_DSO_CODE = I.INDEX_DSO_CODE ORDER BY K.ORDINAL_POSITION"),
              (Lines{code("C1") + " DESC", "UPPER(C1) ASC", "ABS(C2) + 1 ASC", code("C3") + " ASC"}));
    // The CREATE INDEX form's compile ends the window, the DSO form's keeps it
    // (the last case).
    window->ExecSQL("DROP DSO I CASCADE");
  }
}

TEST_F(IndexEditorTest, AtLevelElevenANewIndexTakesTheDefaultStorageAndIsReloadedAsItsDso) {
  TfrmObject* window = Prepared(11);
  // Six values: two page sizes (4, 8), then 64 and 32 for the base and index sizes, and 16 and 48
  // for the expand size and capacity, as traced in the DSI lines below.
  testing_odbc::WriteCatalogue(*window, "UPDATE RDBII_SYSTEM.RDBII_SYS_PRM SET PARAMETER_VALUE = '4,8,64,32,16,48' "
                                        "WHERE PARAMETER_NAME = 'DEFAULT_INDEX_SIZE'");
  TfrmIndex* editor = NewIndex(*window);
  ASSERT_NE(editor, nullptr);
  TfraStorage& frame = *editor->fraStorage;
  // At level 11 the type panel is hidden and the storage pages show their index page.
  EXPECT_TRUE(frame.pnlStorageType->isHidden());
  EXPECT_FALSE(frame.pagStorage->isHidden());
  EXPECT_EQ(frame.pagStorage->currentWidget(), frame.tabIndex);
  EXPECT_EQ(frame.cmbPageSizeIdxData->currentText().toStdString(), "4");
  EXPECT_EQ(frame.cmbPageSizeIdxIndex->currentText().toStdString(), "8");
  Edit(*editor->txtName, "IX");
  AddKeys(*editor, {"C2", "C1"});
  const Lines expected{"CREATE DSO IX",
                       "INDEX ON S1.T(C2, C1)",
                       "TYPE BTREE(PAGESIZE1(4), PAGESIZE2(8))",
                       ";",
                       "CREATE DSI IX INDEX DSO IX",
                       "ALLOCATE BASE ON DBSPACE1 SIZE 64K",
                       ",INDEX ON DBSPACE1 SIZE 32K",
                       ",FORMAT EXPAND ON DBSPACE1 CAPACITY 48K SIZE 16K",
                       ";"};
  // The compile creates the DSO with the default page sizes and then its DSI with the default
  // allocations.
  EXPECT_EQ(PreviewedCompile(*editor), expected);
  EXPECT_EQ(IndexKeys(*window, "IX"), (Lines{"C2", "C1"}));
  // Reloaded from the report as the DSO it became.
  ASSERT_EQ(Windows<TfrmIndex>().size(), 1u);
  // After the compile the window stays open, reloaded as an existing index with nothing changed.
  EXPECT_EQ(editor->txtName->text().toStdString(), "IX");
  EXPECT_FALSE(editor->IsNew);
  EXPECT_FALSE(editor->Changed);
  const TIndexStorage read = frame.IndexStorage();
  EXPECT_EQ(read.BasePageSize, "4");
  EXPECT_EQ(read.IndexPageSize, "8");
  ASSERT_EQ(read.Dsis.size(), 1u);
  // The expand line's 16K reads back as size 16 with unit KB.
  EXPECT_EQ(read.Dsis[0].Allocation, (TStorageSize{"16", "KB"}));
  EXPECT_EQ(read.Allocations.size(), 3u);
  EXPECT_EQ(frame.grdDSIsub->RowCount(), 5);  // header, three rows, spare row
  EXPECT_TRUE(Boxes().empty());
}

// Five values are too few: DefIdxSize stays empty and no page size is selected.
TEST_F(IndexEditorTest, FiveDefaultValuesGiveNoDefaults) {
  TfrmObject* window = Prepared(11);
  testing_odbc::WriteCatalogue(*window, "UPDATE RDBII_SYSTEM.RDBII_SYS_PRM SET PARAMETER_VALUE = '2,2,16,16,8' "
                                        "WHERE PARAMETER_NAME = 'DEFAULT_INDEX_SIZE'");
  TfrmIndex* editor = NewIndex(*window);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(TfrmIndex::DefIdxSize, TDefIdxSize{});
  EXPECT_EQ(editor->fraStorage->cmbPageSizeIdxData->currentIndex(), -1);
  Edit(*editor->txtName, "IX");
  // Fills the storage frame from the empty defaults.
  editor->initIdxStrage();
  const TIndexStorage storage = editor->fraStorage->IndexStorage();
  ASSERT_EQ(storage.Allocations.size(), 3u);  // "" is no "0": a stand-by row too
  EXPECT_EQ(storage.Allocations[0].Size, "");
}

TEST_F(IndexEditorTest, AChangedKeyOrderDropsTheDsoFirstAndAFailedRunKeepsTheWindow) {
  TfrmObject* window = Prepared(11);
  window->ExecSQL("CREATE INDEX S1.T.IX KEY(C1, C2) ON DBSPACE1");
  symfoware::ClearStatementJournal();
  TfrmIndex* editor = Existing(*window, "IX");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(Keys(*editor), (Lines{"C1", "C2"}));
  // Keys unchanged, so no drop is needed.
  EXPECT_FALSE(editor->NeedsDrop());
  // Taking C1 out and adding it again moves it after C2. The new key order needs the DSO dropped
  // first.
  editor->lstIdxCol->item(0)->setSelected(true);
  editor->btnDel->click();
  AddKeys(*editor, {"C1"});
  EXPECT_TRUE(editor->Changed);
  EXPECT_TRUE(editor->NeedsDrop());

  // Every CREATE DSI now fails with this message, so the run ends after the DSO has been created.
  symfoware::FailStatementsMatching("^CREATE DSI", "JYP2001E 領域がありません");
  const Lines previewed = PreviewedCompile(*editor, true);
  ASSERT_GE(previewed.size(), 4u);
  EXPECT_EQ(Lines(previewed.begin(), previewed.begin() + 4), (Lines{"DROP DSO IX CASCADE", ";", "CREATE DSO IX",
                                                                   "INDEX ON S1.T(C2, C1)"}));
  // A failed run keeps the editor open with its keys and its Changed flag.
  ASSERT_EQ(Windows<TfrmIndex>().size(), 1u);
  EXPECT_EQ(Keys(*editor), (Lines{"C2", "C1"}));
  EXPECT_TRUE(editor->Changed);
  // The drop and the DSO creation succeed; only the DSI creation is marked as failed.
  EXPECT_EQ(Journal(), (Lines{"DROP DSO IX CASCADE", "CREATE DSO IX\r\nINDEX ON S1.T(C2, C1)\r\n"
                              "TYPE BTREE(PAGESIZE1(4), PAGESIZE2(4))",
                              "failed: CREATE DSI IX INDEX DSO IX\r\nALLOCATE BASE ON DBSPACE1 SIZE 256K\r\n"
                              ",INDEX ON DBSPACE1 SIZE 256K\r\n,FORMAT EXPAND OFF"}));
  // Clears Changed so the editor holds no unsaved change when the test ends.
  editor->SetChanged(false);
}

// An index of a quoted lower-case table, named in lower case itself, opens
// with its table, its key columns in their order and the table's columns
// as the catalogue holds them, and its script names them so.
TEST_F(IndexEditorTest, AnIndexOfAQuotedLowerCaseTableShowsItsTableAndColumns) {
  TfrmObject* window = Prepared(11);
  // Lower-case names are quoted so the catalogue keeps them in lower case.
  window->ExecSQL("CREATE TABLE S1.\"orders\" (\"id\" INTEGER NOT NULL, \"user\" CHAR(8), PRIMARY KEY(\"id\")) ON "
                  "DBSPACE1");
  window->ExecSQL("CREATE INDEX S1.\"orders\".\"ix_user\" KEY(\"user\", \"id\") ON DBSPACE1");
  // Page mode 1 is used here and in the delete test, where the source page is read.
  TfrmIndex* editor = Existing(*window, "ix_user", 1);
  ASSERT_NE(editor, nullptr);
  // The streamed front() is evaluated only when the expectation fails, that is, only when a box
  // exists.
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  EXPECT_EQ(editor->txtName->text().toStdString(), "ix_user");
  EXPECT_EQ(editor->cmbTableName->currentText().toStdString(), "orders");
  const auto items = [](const QListWidget& list) {
    Lines texts;
    for (int i = 0; i < list.count(); ++i) texts.push_back(list.item(i)->text().toStdString());
    return texts;
  };
  EXPECT_EQ(items(*editor->lstIdxCol), (Lines{"user", "id"}));
  // Table columns come in catalogue order, and index keys in key order.
  EXPECT_EQ(items(*editor->lstTabCol), (Lines{"id", "user"}));
  const std::string source = editor->txtSource->Lines().GetTextStr();
  // rfind with position 0 returns 0 only when the script begins with this text; the names stay
  // quoted and in lower case.
  EXPECT_EQ(source.rfind("CREATE DSO \"ix_user\"\r\nINDEX ON S1.\"orders\"(\"user\", \"id\")\r\n", 0), 0u) << source;
}

TEST_F(IndexEditorTest, DeleteDropsTheDsoAndScriptIsTheSourcePage) {
  TfrmObject* window = Prepared(11);
  window->ExecSQL("CREATE INDEX S1.T.IX KEY(C2) ON DBSPACE1");
  TfrmIndex* editor = Existing(*window, "IX", 1);
  ASSERT_NE(editor, nullptr);
  symfoware::ClearStatementJournal();
  const std::string source = editor->txtSource->Lines().GetTextStr();
  std::ostringstream script;
  window->GenerateDDL(kIndexKind, "S1", "IX", script, "", "");
  EXPECT_FALSE(script.str().empty()) << source;
  // The source page holds exactly the text that GenerateDDL writes for the index.
  EXPECT_EQ(script.str(), source);
  EXPECT_EQ(source.rfind("CREATE DSO IX\r\nINDEX ON S1.T(C2)\r\n", 0), 0u) << source;

  // Answers yes to the delete prompt.
  env.Dialogs().QueueMessage(IDYES);
  editor->actDelete->trigger();
  // Pending events are processed before the checks of the journal, the boxes and the closed
  // window.
  QApplication::processEvents();
  EXPECT_EQ(Journal(), (Lines{"DROP DSO IX CASCADE"}));
  EXPECT_TRUE(IndexKeys(*window, "IX").empty());
  EXPECT_EQ(Boxes(), (Lines{"オブジェクトを削除しますか？", "オブジェクトが削除されました。"}));
  EXPECT_TRUE(Windows<TfrmIndex>().empty());
}

TEST_F(IndexEditorTest, AnExistingIndexOnAnOldRemoteServerIsNotRead) {
  TfrmObject* window = Prepared(9, true);
  window->ExecSQL("CREATE INDEX S1.T.IX KEY(C2) ON DBSPACE1");
  // A remote connection at level 9 refuses to read an existing index: the box is shown, EAbort is
  // thrown, and no editor remains.
  EXPECT_THROW(Existing(*window, "IX"), EAbort);
  EXPECT_EQ(Boxes(), Lines{kOldRemoteIndex});
  EXPECT_TRUE(Windows<TfrmIndex>().empty());
}

TEST_F(IndexEditorTest, AtAReducedLevelAnIndexHasNoOnAndNoStoragePage) {
  TfrmObject* window = ReducedLogon();
  ASSERT_TRUE(window->LevelReduced());
  ASSERT_EQ(window->Level(), 10);
  TfrmIndex* editor = NewIndex(*window);
  ASSERT_NE(editor, nullptr);
  // At the reduced level 10 the storage tab is hidden, and the script below has no ON clause.
  EXPECT_FALSE(editor->pagObject->isTabVisible(editor->pagObject->indexOf(editor->tabStorage)));
  Edit(*editor->txtName, "I");
  AddKeys(*editor, {"C3"});
  EXPECT_EQ(PreviewedCompile(*editor), (Lines{"CREATE INDEX S1.T.I", "KEY(C3)", ";"}));
  EXPECT_EQ(IndexKeys(*window, "I"), Lines{"C3"});
  EXPECT_EQ(Boxes(), Lines{kScriptRunFinished});
  EXPECT_TRUE(Windows<TfrmIndex>().empty());
}

TEST_F(IndexEditorTest, NothingToRunKeepsTheInputWhereACompileWouldEndTheWindow) {
  // Reduced, yet a level past 10 writes the DSO form, which an empty table
  // schema leaves without statements.
  TfrmObject* window = ReducedLogon();
  // LevelReduced stays true even after CatalogLevel is raised to 11.
  ASSERT_TRUE(window->LevelReduced());
  window->CatalogLevel = 11;
  symfoware::ClearStatementJournal();
  TfrmIndex* editor = NewIndex(*window);
  ASSERT_NE(editor, nullptr);
  Edit(*editor->txtName, "I");
  AddKeys(*editor, {"C3"});
  // An empty table schema leaves the DSO form with no statements, so the compile only reports that
  // nothing changed.
  editor->cmbTableOwner->setCurrentText("");
  editor->actCompile->trigger();
  EXPECT_EQ(Boxes(), Lines{kNothingChanged});
  EXPECT_TRUE(Journal().empty());
  // Not reloaded: the input stays.
  ASSERT_EQ(Windows<TfrmIndex>().size(), 1u);
  // IsNew is already false here although no statement ran.
  EXPECT_FALSE(editor->IsNew);
  EXPECT_EQ(Keys(*editor), Lines{"C3"});
  EXPECT_EQ(editor->txtName->text().toStdString(), "I");
}

TEST_F(IndexEditorTest, SaveWritesTheCreateTextAndKeepsTheFolder) {
  TfrmObject* window = Prepared(9);
  window->ExecSQL("CREATE INDEX S1.T.IX KEY(C2) ON DBSPACE1");
  TfrmIndex* editor = Existing(*window, "IX", 3);
  ASSERT_NE(editor, nullptr);
  // Page mode 3 starts on the storage page.
  EXPECT_EQ(editor->pagObject->currentWidget(), editor->tabStorage);
  // The table boxes drop down the schemas and the tables of the schema.
  window->ExecSQL("CREATE TABLE S1.A (X INTEGER)");
  // Opening the drop-down fills it with the schema's tables; A comes first and the current text
  // stays T.
  editor->cmbTableName->showPopup();
  editor->cmbTableName->hidePopup();
  ASSERT_EQ(editor->cmbTableName->count(), 2);
  EXPECT_EQ(editor->cmbTableName->itemText(0).toStdString(), "A");
  EXPECT_EQ(editor->cmbTableName->currentText().toStdString(), "T");
  // FileDir gives the suggested folder, and the folder of the chosen path becomes the new FileDir.
  AppOption.FileDir = env.Path("in") + "/";
  const std::string path = env.Path("out") + "/IX.sql";
  QDir().mkpath(QString::fromStdString(env.Path("out")));
  env.Dialogs().QueueFile(path);
  editor->actSave->trigger();
  ASSERT_EQ(env.Dialogs().files.size(), 1u);
  // Suggested name: FileDir followed by schema.name.sql.
  EXPECT_EQ(env.Dialogs().files[0].fileName, env.Path("in") + "/S1.IX.sql");
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The saved text is the CREATE INDEX form with CR LF line ends and a closing ";".
  EXPECT_EQ(file.readAll().toStdString(), "CREATE INDEX S1.T.IX\r\nKEY(C2)\r\nON DBSPACE1\r\n;\r\n");
  EXPECT_EQ(Boxes(), Lines{kScriptSaved});
  EXPECT_EQ(AppOption.FileDir, env.Path("out") + "/");
  // A changed index is neither saved nor printed.
  AddKeys(*editor, {"C1"});
  editor->actSave->trigger();
  // Still one file, because no second save dialog was shown.
  EXPECT_EQ(env.Dialogs().files.size(), 1u);
  editor->SetChanged(false);
}

// The frame alone in a table editor's place: the layout of each kind.
TEST_F(IndexEditorTest, TheFrameLaysOutEachKindAndRemembersItsState) {
  TfrmObject* window = Prepared(11);
  TovForm form(*window);
  form.SetImageIndex(kTableOwnerKind);
  // The frame is created inside a form whose image index marks the owner as a table.
  TfraStorage frame(form, &form);
  frame.Init("S1", "T");
  EXPECT_EQ(frame.OwnerKind, kTableOwnerKind);
  // Nine storage kinds. The pages array gives the page each kind shows, with null for kind 0,
  // which hides the pages.
  ASSERT_EQ(frame.cmbStorageType->count(), 9);
  const QWidget* pages[] = {nullptr,         frame.tabSeqNormal,     frame.tabSeqPartition,
                            frame.tabSeqPartition, frame.tabRandNormal, frame.tabRandPartition,
                            frame.tabRandPartition, frame.tabObject,     frame.tabTemp};
  for (int kind = 0; kind < 9; ++kind) {
    SCOPED_TRACE(kind);
    frame.cmbStorageType->setCurrentIndex(kind);
    frame.cmbStorageTypeChange();
    EXPECT_EQ(frame.GetStorageKind(), kind);
    EXPECT_EQ(frame.pagStorage->isHidden(), kind == 0);
    if (pages[kind]) {
      EXPECT_EQ(frame.pagStorage->currentWidget(), pages[kind]);
    }
    // Kinds 0 and 8 hide the DSI panel. Kind 8 also disables the space box and gives the type
    // panel its reduced height.
    EXPECT_EQ(frame.pnlDSI->isHidden(), kind == 0 || kind == 8);
    EXPECT_EQ(frame.cmbTBS->isHidden(), kind != 0);
    EXPECT_EQ(frame.cmbTBS->isEnabled(), kind != 8);
    EXPECT_EQ(frame.pnlStorageType->height(), kind == 8 ? kTypePanelReducedHeight : kTypePanelHeight);
  }
  // "標準" removed: the texts still give the same kinds.
  frame.cmbStorageType->removeItem(0);
  frame.cmbStorageType->setCurrentIndex(0);
  // The kind follows the item text, so index 0 now gives kStorageSequential.
  EXPECT_EQ(frame.GetStorageKind(), kStorageSequential);

  // Every kind of edit shows against the snapshot.
  frame.SaveState();
  EXPECT_FALSE(frame.IsChanged());
  // One edit for each kind of control the snapshot covers: text, combo, check box, grid cell,
  // radio button and storage type.
  const std::function<void()> edits[] = {
      [&] { frame.txtDSOnameSeq->setText("D1"); },
      [&] { frame.cmbPageSizeRandOver->setCurrentIndex(2); },
      [&] { frame.chkPrecedencePartition->setChecked(true); },
      [&] { frame.txtRuleNormal->setText("HASH(C1)"); },
      [&] { frame.grdDSImain->SetEditText(0, 1, "D1"); },
      [&] { frame.rdoSession->setChecked(true); },
      [&] { frame.cmbStorageType->setCurrentIndex(3); },
  };
  for (const auto& edit : edits) {
    edit();
    EXPECT_TRUE(frame.IsChanged());
    // A fresh snapshot after each edit, so each edit must register on its own.
    frame.SaveState();
  }
  // Typing into the spare row adds another; the only data row stays.
  EXPECT_EQ(frame.grdDSImain->RowCount(), 3);
  frame.grdDSIsub->SetEditText(0, 1, "D1");
  EXPECT_EQ(frame.grdDSIsub->RowCount(), 3);
  // A stand-by row's size and unit are grey and not editable.
  frame.grdDSIsub->SetCells(1, 1, "EXPAND");
  // Column 3 of a stand-by row gets the button colour, while column 2 has no background set.
  const QModelIndex size = frame.grdDSIsub->model()->index(0, 3);
  EXPECT_EQ(frame.grdDSIsub->model()->data(size, Qt::BackgroundRole).value<QColor>(),
            frame.grdDSIsub->palette().color(QPalette::Button));
  EXPECT_FALSE(frame.grdDSIsub->model()->data(frame.grdDSIsub->model()->index(0, 2), Qt::BackgroundRole).isValid());
  frame.grdDSIsub->SetCells(1, 1, "");
  // With two rows left, delete does not go below a header and one row.
  frame.grdDSIsub->SetRowCount(2);
  frame.btnDSIsubDel->click();
  EXPECT_EQ(frame.grdDSIsub->RowCount(), 2);
  frame.btnDSImainDel->click();
  EXPECT_EQ(frame.grdDSImain->RowCount(), 2);
  // Pick lists of a data cell.
  std::vector<std::string> items;
  // A first argument of 1 offers the three allocation kinds; 2 offers the database spaces.
  frame.grdDSIsub->OnGetPickListitems(1, 1, items);
  EXPECT_EQ(items, (Lines{"PRIME", "OVERFLOW", "EXPAND"}));
  frame.grdDSIsub->OnGetPickListitems(2, 1, items);
  EXPECT_EQ(items, Lines{"DBSPACE1"});
}

// Widths by rule, after the window or the frame grew and after it shrank.
TEST_F(IndexEditorTest, TheKeyListsAndTheStorageEditsFollowEveryResize) {
  // Level 11 with the random range kind, so the partition and where edits are laid out.
  TfrmObject* window = Prepared(11);
  TfrmIndex* editor = NewIndex(*window);
  ASSERT_NE(editor, nullptr);
  TovForm form(*window);
  form.SetImageIndex(kTableOwnerKind);
  TfraStorage frame(form, nullptr);
  frame.Init("S1", "T");
  frame.cmbStorageType->setCurrentIndex(kStorageRandomRange);
  frame.cmbStorageTypeChange();
  // Shown so that resizes run the layout code.
  frame.show();
  for (const int width : {900, 520}) {
    SCOPED_TRACE(width);
    editor->parentWidget()->resize(width, 500);
    frame.resize(width, 600);
    QCoreApplication::processEvents();
    // Each key list is half the definition tab's width less 40, and each storage edit is its
    // parent's width less 149, both at 900 and at 520.
    const int list = editor->tabDefine->width() / 2 - 40;
    EXPECT_EQ(editor->lstIdxCol->width(), list);
    EXPECT_EQ(editor->lstTabCol->width(), list);
    for (TovStrEdit* edit : {frame.txtClusterPartition, frame.txtRulePartition, frame.txtRandWhere})
      EXPECT_EQ(edit->width(), edit->parentWidget()->width() - 149) << edit->objectName().toStdString();
  }
  editor->SetChanged(false);
}

TEST_F(IndexEditorTest, TheColumnListButtonsGoThroughTheChooser) {
  TfrmObject* window = Prepared(11);
  TovForm form(*window);
  form.SetImageIndex(kTableOwnerKind);
  TfraStorage frame(form, &form);
  frame.Init("S1", "T");
  // The existing text "C2, " is parsed so C2 opens as chosen; the chooser's result is written back
  // as "C2, C3".
  frame.txtClusterNormal->setText("C2, ");
  Lines offered;
  testing_support::WhenShown<TfrmFieldList>([&](TfrmFieldList& chooser) {
    for (int i = 0; i < chooser.lstSelect->count(); ++i) offered.push_back(chooser.lstSelect->item(i)->text().toStdString());
    chooser.lstAll->findItems("C3", Qt::MatchExactly).front()->setSelected(true);
    chooser.btnIns->click();
    chooser.btnSelect->click();
  });
  // The random-normal field button edits the normal cluster text.
  frame.btnFieldRandNormal->click();
  EXPECT_EQ(offered, Lines{"C2"});
  EXPECT_EQ(frame.txtClusterNormal->text().toStdString(), "C2, C3");
}

TEST_F(IndexEditorTest, TheIndexLayoutByLevelAndConnection) {
  struct Case {
    int level;
    bool remote;
    bool spaceOnly;
  };
  // An index owner at level 9, or remote at level 11, gets only the space panel; local levels 10
  // and 11 get the pages and the DSI panel.
  const Case cases[] = {{9, false, true}, {10, false, false}, {11, false, false}, {11, true, true}};
  TfrmObject* window = Prepared(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    window->CatalogLevel = c.level;
    window->Remote = c.remote;
    TovForm form(*window);
    form.SetImageIndex(kIndexOwnerKind);
    TfraStorage frame(form, &form);
    frame.Init("S1", "IX");
    EXPECT_TRUE(frame.cmbStorageType->isHidden());
    EXPECT_EQ(frame.pnlStorageType->isHidden(), !c.spaceOnly);
    EXPECT_EQ(frame.pagStorage->isHidden(), c.spaceOnly);
    EXPECT_EQ(frame.pnlDSI->isHidden(), c.spaceOnly);
    // The grid header and the drop-list style of column 1 are the same in every case.
    EXPECT_EQ(frame.grdDSImain->Header().Strings(7), "表のDSI名");
    EXPECT_EQ(frame.grdDSIsub->EditStyle(1), geDropList);
  }
}

}  // namespace
}  // namespace testing_objedit
