// The table editor on the stand-in: a table with a key, defaults, comments,
// an index and a trigger loaded into the grid and the tree, edited, written
// as its CREATE text, and reached from the running program through 定義情報.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <sstream>

#include "app/core/fobjddlcore.h"
#include "app/fmainact.h"
#include "app/fobjddl.h"
#include "editor/ovmemo.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/fstoragecore.h"
#include "objedit/findex.h"
#include "objedit/ftable.h"
#include "objedit/rgrant.h"
#include "objedit/rstorage.h"
#include "sqlwork/fsql.h"
#include "sqlwork/sqlregister.h"
#include "tests/objedit/frames_fixture.h"
#include "tests/standin/tools_sample.h"
#include "ui/ovcomctrls.h"
#include "ui/ovgrid.h"

namespace testing_objedit {
namespace {

// Appended directly after a select list, so it starts with a blank; it limits the catalogue
// inserts below to the one row of S1.T.
constexpr const char* kTableOf = " FROM RDBII_SYSTEM.RDBII_TABLE T WHERE T.SCHEMA_NAME = 'S1' AND T.TABLE_NAME = 'T'";

// A column line's head: the text and its padding blanks.
std::string Padded(const char* text, size_t blanks) { return std::string(text).append(blanks, ' '); }

// A table read before and after its CREATE text ran in place of it.
struct Recreated {
  // Both come from TfrmTable::Definition; Recreate clears their column codes so that comparing
  // them with == covers only what the CREATE text carries.
  TTableDefinition before, after;
  // Stays null when either opening in Recreate fails, so each test asserts on it before reading
  // after.
  TfrmTable* editor = nullptr;  // on the new table
};

// Helpers open editors on S1 tables and turn the column grid, the constraint tree and the source
// page into Lines, so each test compares plain strings.
class TableEditorTest : public FramesTest {
 protected:
  // S1.T: C1 CHAR(4) key, C2 INTEGER default 0 with a comment, C3
  // NUMERIC(7,2) with a stored NULL default (column codes apart from the
  // positions); index IX on C2, trigger TR on T, view V on T, the table
  // comment "表"; SELECT granted to user U2 and to user S1 (named like the
  // schema), INSERT to role R1.
  TfrmObject* LogonWithTable() {
    TfrmObject* window = Logon();
    // Only the table, index, view and grants go through ExecSQL; the comments, the trigger and the
    // role are written straight into the catalogue with WriteCatalogue.
    window->ExecSQL("CREATE TABLE S1.T (C1 CHAR(4) NOT NULL, C2 INTEGER DEFAULT 0, C3 NUMERIC(7,2), "
                    "PRIMARY KEY(C1))");
    window->ExecSQL("CREATE INDEX S1.T.IX KEY(C2) ON DBSPACE1");
    const auto write = [window](const std::string& sql) { testing_odbc::WriteCatalogue(*window, sql); };
    // The table's comment row: 0 stands where the C2 row below puts C.COLUMN_CODE.
    write("INSERT INTO RDBII_SYSTEM.RDBII_COMMENT SELECT T.DB_CODE, T.SCHEMA_CODE, T.TABLE_CODE, 0, 0, "
          "'TV', '表'" + std::string(kTableOf));
    write("INSERT INTO RDBII_SYSTEM.RDBII_COMMENT SELECT T.DB_CODE, T.SCHEMA_CODE, T.TABLE_CODE, "
          "C.COLUMN_CODE, 0, 'CL', '件数' FROM RDBII_SYSTEM.RDBII_TABLE T, RDBII_SYSTEM.RDBII_COLUMN C "
          "WHERE C.TABLE_CODE = T.TABLE_CODE AND T.SCHEMA_NAME = 'S1' AND T.TABLE_NAME = 'T' AND "
          "C.COLUMN_NAME = 'C2'");
    // Only the trigger's schema, name and event table are filled, so its node in the tree shows an
    // empty column text (" TR|TRIGGER||S1").
    write("INSERT INTO RDBII_SYSTEM.RDBII_TRIGGER (TRIG_DB_CODE, TRIG_SCHEMA_NAME, TRIG_NAME, "
          "EVENT_OBJ_SCH_CODE, EVENT_OBJ_TBL_CODE) SELECT T.DB_CODE, 'S1', 'TR', T.SCHEMA_CODE, "
          "T.TABLE_CODE" + std::string(kTableOf));
    window->ExecSQL("CREATE VIEW S1.V AS SELECT C1 FROM S1.T");
    // S1 is both a user and the schema, so the grant tests see a grantee named like the schema.
    for (const char* user : {"U2", "S1"})
      symfoware::AddUser(window->Module().Connection.Session().Database(), user, "pw");
    // Role R1 is written into the catalogue before its grant below, which names it.
    write("INSERT INTO RDBII_SYSTEM.RDBII_ROLE VALUES (990, 'R1', 'ADMIN', '')");
    window->ExecSQL("GRANT SELECT ON TABLE S1.T TO U2");
    window->ExecSQL("GRANT SELECT ON TABLE S1.T TO S1");
    window->ExecSQL("GRANT INSERT ON TABLE S1.T TO ROLE R1");
    // Cleared last, so Journal() in each test holds only the statements that the test itself
    // causes.
    symfoware::ClearStatementJournal();
    return window;
  }
  // An empty name opens a new table, titled "TABLE - 新規"; a name that the catalogue lacks throws
  // EAbort rather than returning null. The source-page test passes mode 1.
  static TfrmTable* Open(TfrmObject& window, const std::string& name, uint8_t mode = 0) {
    const TOpenArgs args{"S1", name, kTableKind, mode, 0, ""};
    return qobject_cast<TfrmTable*>(TovObjectEditor::CreateEditor<TfrmTable>(window, args));
  }
  // Row 0 is the header and the last row is the empty entry row, so the table's columns are rows 1
  // to RowCount() - 2.
  static Lines Row(const TfrmTable& editor, int row) {
    Lines cells;
    for (int col = 0; col < kTableGridCols; ++col) cells.push_back(editor.grdColumn->Cells(col, row));
    return cells;
  }
  // The tree as "<root>/<child>|<column texts>" lines.
  static Lines ConstTree(const TfrmTable& editor) {
    Lines out;
    // Each root becomes a line of its own text; each child becomes a line that starts with a
    // blank, as " IX|INDEX|C2|S1".
    for (int i = 0; i < editor.lstConst->topLevelItemCount(); ++i) {
      QTreeWidgetItem* root = editor.lstConst->topLevelItem(i);
      out.push_back(root->text(0).toStdString());
      for (int j = 0; j < root->childCount(); ++j) {
        // Children are cast to TovTreeNode for their SubItem texts; roots are read through text(0)
        // alone.
        auto* node = static_cast<TovTreeNode*>(root->child(j));
        std::string line = std::string(" ").append(node->text(0).toStdString());
        for (int k = 0; k < node->SubItemCount(); ++k)
          if (k != 2) line.append("|").append(node->SubItem(k).toStdString());  // the code is the catalogue's
        out.push_back(line);
      }
    }
    return out;
  }
  // The table S1.<name> as the editor reads it, and read again after its
  // CREATE text has been run in place of it; column codes are left out, as
  // the new table has new ones.
  static Recreated Recreate(TfrmObject& window, const std::string& name) {
    Recreated out;
    TfrmTable* editor = Open(window, name);
    if (!editor) return out;
    out.before = editor->Definition();
    Lines create;
    // The CREATE text is built while the editor still holds the definition that it read, before
    // Discard and the DROP.
    editor->BuildCreateDDL(create);
    editor->Discard();
    // CASCADE lets the drop go through while the view and index depend on the table.
    window.ExecSQL("DROP TABLE S1." + name + " CASCADE");
    // Keeps the lines before the first ";" line. If there is none, find returns end and the whole
    // list is run as one statement.
    create.resize(static_cast<size_t>(std::find(create.begin(), create.end(), ";") - create.begin()));
    window.ExecSQL(CrLfText(create));
    out.editor = Open(window, name);
    if (!out.editor) return out;
    out.after = out.editor->Definition();
    // New column codes come with the new table, so both sides drop them before the comparison.
    for (TTableDefinition* table : {&out.before, &out.after})
      for (TTableColumn& column : table->Columns) column.ColumnCode.clear();
    return out;
  }
  static Lines SourceText(const TfrmTable& editor) {
    Lines lines;
    for (int i = 0; i < editor.txtSource->Lines().GetCount(); ++i) lines.push_back(editor.txtSource->Lines().Get(i));
    return lines;
  }
};

TEST_F(TableEditorTest, LoadsColumnsKeysDefaultsCommentsAndTheTree) {
  TfrmObject* window = LogonWithTable();
  TfrmTable* editor = Open(*window, "T");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "TABLE - S1.T @ ORVTEST");
  EXPECT_EQ(editor->txtComment->text().toStdString(), "表");
  // With three columns, RowCount is 5.
  ASSERT_EQ(editor->grdColumn->RowCount(), 5);  // header, three columns, the entry row
  EXPECT_EQ(Row(*editor, 1), (Lines{"1", "C1", "CHAR", "4", "1", "", ""}));
  EXPECT_EQ(Row(*editor, 2), (Lines{"", "C2", "INTEGER", "", "", "0", "件数"}));
  EXPECT_EQ(Row(*editor, 3), (Lines{"", "C3", "NUMERIC", "7,2", "", "", ""}));  // a stored NULL shows empty
  // The entry row: kTableGridCols empty cells.
  EXPECT_EQ(Row(*editor, 4), Lines(kTableGridCols));
  const std::vector<TTableColumn> columns = editor->Columns();
  ASSERT_EQ(columns.size(), 3u);
  // ReadPosition follows catalogue order 1..3. ColumnCode must equal the catalogue's code, which
  // the fixture keeps apart from positions, so the grid row cannot stand in for it.
  for (size_t k = 0; k < columns.size(); ++k) {
    EXPECT_EQ(columns[k].ReadPosition, static_cast<int>(k) + 1);
    EXPECT_EQ(columns[k].ColumnCode,
              Value(*window, "SELECT C.COLUMN_CODE FROM RDBII_SYSTEM.RDBII_COLUMN C, RDBII_SYSTEM.RDBII_TABLE T "
                             "WHERE C.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'T' AND C.COLUMN_NAME = '" +
                                 columns[k].Name + "'"));
    EXPECT_NE(columns[k].ColumnCode, std::to_string(k + 1));  // codes apart from positions
  }
  // Only INDEX and TRIGGER have children; the primary key adds no node under CONSTRAINT.
  EXPECT_EQ(ConstTree(*editor),
            (Lines{"CONSTRAINT", "INDEX", " IX|INDEX|C2|S1", "TRIGGER", " TR|TRIGGER||S1"}));
  // Kind and parameters show under the header's sections; the selection keeps its colours unfocused.
  QHeaderView& header = *editor->hedConst;
  ASSERT_EQ(header.count(), 3);
  EXPECT_EQ(header.model()->headerData(2, Qt::Horizontal).toString().toStdString(), "パラメータ");
  EXPECT_EQ(header.sectionSize(0), 180);
  EXPECT_EQ(header.sectionSize(1), 120);
  EXPECT_EQ(editor->lstConst->HeaderControl(), &header);
  const QPalette& colours = editor->lstConst->palette();
  EXPECT_EQ(colours.color(QPalette::Inactive, QPalette::HighlightedText), QColor(Qt::white));
  EXPECT_EQ(colours.color(QPalette::Inactive, QPalette::Highlight), colours.color(QPalette::Active, QPalette::Highlight));
  EXPECT_FALSE(editor->Changed);
  // The storage page is shown for this existing table.
  EXPECT_TRUE(editor->pagObject->isTabVisible(editor->pagObject->indexOf(editor->tabStorage)));
  EXPECT_FALSE(editor->NeedsRebuild());
  EXPECT_TRUE(Boxes().empty());
}

// Columns added or dropped by an ALTER TABLE typed in the SQL window show
// in the editor opened after it, as the catalogue keeps them.
TEST_F(TableEditorTest, ColumnsAlteredInTheSqlWindowShowInTheEditor) {
  TfrmObject* window = LogonWithTable();
  const Lines c1{"1", "C1", "CHAR", "4", "1", "", ""};
  const Lines c2{"", "C2", "INTEGER", "", "", "0", "件数"};
  const Lines c3{"", "C3", "NUMERIC", "7,2", "", "", ""};
  const Lines c4{"", "C4", "CHAR VARYING", "10", "", "", ""};
  struct Case {
    const char* sql;
    std::vector<Lines> rows;
  };
  // The cases run in order on one table: the second sees the C4 that the first added and drops C3,
  // leaving C1, C2, C4.
  const Case cases[] = {
      {"ALTER TABLE S1.T ADD C4 VARCHAR(10)", {c1, c2, c3, c4}},
      {"ALTER TABLE S1.T DROP COLUMN C3", {c1, c2, c4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    window->ExecSQL(c.sql);
    TfrmTable* editor = Open(*window, "T");
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->grdColumn->RowCount(), static_cast<int>(c.rows.size()) + 2);  // header and entry row
    // Grid row i + 1 holds the i-th expected column, after the header row.
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(Row(*editor, static_cast<int>(i) + 1), c.rows[i]);
    editor->Discard();
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(TableEditorTest, SourcePageAndTheScriptWriterGiveTheCreateText) {
  TfrmObject* window = LogonWithTable();
  TfrmTable* editor = Open(*window, "T", 1);
  ASSERT_NE(editor, nullptr);
  const Lines source = SourceText(*editor);
  // Eight lines or more, so source[7] can be read; the line at index 6 is not checked.
  ASSERT_GE(source.size(), 8u);
  // Each column line pads its name to 35 characters: "    C1" is 6, plus 29 blanks, so every type
  // starts at the same place.
  EXPECT_EQ(Lines(source.begin(), source.begin() + 6),
            (Lines{"CREATE TABLE S1.T", "(", Padded("    C1", 29) + "CHAR(4) NOT NULL,",
                   Padded("    C2", 29) + "INTEGER DEFAULT 0 COMMENT '件数',",
                   Padded("    C3", 29) + "NUMERIC(7,2),", "    PRIMARY KEY(C1)"}));
  EXPECT_EQ(source[7], "COMMENT '表'");

  ScriptOption.Schema = kSchemaAlways;
  std::ostringstream script;
  GenerateDDL(*window, kTableKind, "S1", "T", script, "", "");
  Lines written = source;
  // The script writer leaves out empty lines and ends lines with CRLF, so the page is compared
  // after DeleteEmptyLines and CrLfText.
  DeleteEmptyLines(written);
  EXPECT_EQ(script.str(), CrLfText(written));

  std::ostringstream copy;
  GenerateDDL(*window, kTableKind, "S1", "T", copy, "S2", "U");
  // With the targets S2 and U, only the head "CREATE TABLE " and "U" just before the "(" line are
  // checked.
  EXPECT_EQ(copy.str().substr(0, copy.str().find("\r\n")).substr(0, 13), "CREATE TABLE ");
  EXPECT_NE(copy.str().find("U\r\n("), std::string::npos);

  std::ostringstream missing;
  // A missing table writes nothing and raises the load-failure box once.
  GenerateDDL(*window, kTableKind, "S1", "NONE", missing, "", "");
  EXPECT_TRUE(missing.str().empty());
  EXPECT_EQ(Boxes(), Lines{"定義情報を読み込めませんでした。"});
}

TEST_F(TableEditorTest, AMissingTableLeavesNoWindow) {
  TfrmObject* window = LogonWithTable();
  // The throw comes out of the editor's creation, and no TfrmTable is left open afterwards.
  EXPECT_THROW(Open(*window, "NONE"), EAbort);
  EXPECT_EQ(Boxes(), Lines{"定義情報を読み込めませんでした。"});
  EXPECT_TRUE(Windows<TfrmTable>().empty());
}

TEST_F(TableEditorTest, GridEditsKeepTheEntryRowAndDecideTheStatements) {
  TfrmObject* window = LogonWithTable();
  TfrmTable* editor = Open(*window, "T");
  ASSERT_NE(editor, nullptr);
  TovStringGrid& grid = *editor->grdColumn;

  // Typing into the entry row appends a fresh one.
  grid.SetEditText(kColName, 4, "C4");
  // Row 4 was the entry row after three columns; once it has a name and a type, a new empty row 5
  // follows.
  grid.SetEditText(kColType, 4, "DATE");
  EXPECT_EQ(grid.RowCount(), 6);
  EXPECT_EQ(Row(*editor, 5), Lines(kTableGridCols));
  EXPECT_TRUE(editor->Changed);
  EXPECT_FALSE(editor->NeedsRebuild());
  Lines statements;
  // Adding a column needs no rebuild, so the ALTER text is one ADD clause, padded to the same 35
  // characters as the CREATE column lines ("ADD(C4" is 6, plus 29).
  editor->BuildAlterDDL(statements);
  EXPECT_EQ(statements, (Lines{"ALTER TABLE S1.T", Padded("ADD(C4", 29) + "DATE)", ";"}));

  // The entry row is never deleted nor moved; 主キー ticks 必須.
  grid.FocusCell(kColName, 5);
  // Row 5 is the entry row: neither delete nor move down changes it.
  editor->btnColDelete->trigger();
  EXPECT_EQ(grid.RowCount(), 6);
  editor->actColDown->trigger();
  EXPECT_EQ(grid.Cells(kColName, 5), "");
  // Ticking the key cell on C2 also ticks not-null and asks for a rebuild; both are cleared again
  // before the next step.
  grid.SetEditText(kColKey, 2, "1");
  EXPECT_EQ(grid.Cells(kColNotNull, 2), "1");
  EXPECT_TRUE(editor->NeedsRebuild());
  grid.SetEditText(kColKey, 2, "");
  grid.SetEditText(kColNotNull, 2, "");

  // A moved column re-creates the table.
  grid.FocusCell(kColName, 3);
  // Row 3 (C3) moves above C2 while its Objects value keeps read position 3.
  editor->actColUp->trigger();
  EXPECT_EQ(grid.Cells(kColName, 2), "C3");
  EXPECT_EQ(grid.Objects(kColName, 2).toInt(), 3);  // the row keeps where it was read
  EXPECT_TRUE(editor->NeedsRebuild());
  statements.clear();
  editor->BuildCreateDDL(statements);
  // Index 0 is "CREATE TABLE S1.T" and index 1 is "("; the column lines then follow the grid order
  // C1, C3.
  EXPECT_EQ(statements[2].substr(0, 6), "    C1");
  EXPECT_EQ(statements[3].substr(0, 6), "    C3");

  // The cell rules: 長さ only for a sized type, 型 only for a named row.
  EXPECT_FALSE(editor->grdColumnSelectCell(kColSize, 3));  // INTEGER
  EXPECT_TRUE(editor->grdColumnSelectCell(kColSize, 2));   // NUMERIC
  // Row 5 is the entry row, which has no name, so its type cell is refused.
  EXPECT_FALSE(editor->grdColumnSelectCell(kColType, 5));
  // C1's key cell on row 1 is refused as well.
  EXPECT_FALSE(editor->grdColumnSelectCell(kColKey, 1));
  editor->SetChanged(false);
}

TEST_F(TableEditorTest, TypeAndLengthCellsTakeNoInputMethod) {
  TfrmObject* window = LogonWithTable();
  TfrmTable* editor = Open(*window, "T");
  ASSERT_NE(editor, nullptr);
  TovStringGrid& grid = *editor->grdColumn;
  // The type cell comes again after the comment cell, so the comment cell's enabled input method
  // must not stay with the type cell's editor.
  for (const auto& [col, enabled] :
       {std::pair{kColType, false}, {kColSize, false}, {kColComment, true}, {kColType, false}}) {
    grid.FocusCell(col, 3);
    // Typing a key is what opens the in-place editor that the next lines read.
    QTest::keyClicks(&grid, "7");
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    EXPECT_EQ(grid.InplaceEditor()->testAttribute(Qt::WA_InputMethodEnabled), enabled) << col;
    // Escape leaves the cell unedited before the next case.
    QTest::keyClick(grid.InplaceEditor(), Qt::Key_Escape);
  }
}

TEST_F(TableEditorTest, TreeOpensAndDeletesAnIndex) {
  TfrmObject* window = LogonWithTable();
  TfrmTable* editor = Open(*window, "T");
  ASSERT_NE(editor, nullptr);
  // The first child under the INDEX root, which is top-level item 1.
  QTreeWidgetItem* index = editor->lstConst->topLevelItem(1)->child(0);
  // With the CONSTRAINT root current, the popup offers neither open nor delete.
  editor->lstConst->setCurrentItem(editor->lstConst->topLevelItem(0));
  editor->popConstPopup();
  EXPECT_FALSE(editor->mnuConstOpen->isEnabled());
  EXPECT_FALSE(editor->mnuConstDelete->isEnabled());
  editor->lstConst->setCurrentItem(index);
  editor->popConstPopup();
  EXPECT_TRUE(editor->mnuConstOpen->isEnabled());
  EXPECT_TRUE(editor->mnuConstDelete->isEnabled());

  editor->mnuConstOpen->trigger();
  ASSERT_EQ(Windows<TfrmIndex>().size(), 1u);
  EXPECT_EQ(Windows<TfrmIndex>().front()->windowTitle().toStdString(), "INDEX - S1.IX @ ORVTEST");

  // The queued IDYES answers the delete question.
  env.Dialogs().QueueMessage(IDYES);
  editor->lstConst->setCurrentItem(editor->lstConst->topLevelItem(1)->child(0));
  editor->mnuConstDelete->trigger();
  // The index is dropped through its DSO name with CASCADE.
  EXPECT_EQ(Journal(), Lines{"DROP DSO IX CASCADE"});
  EXPECT_EQ(Boxes(), (Lines{"インデックスを削除しますか？", "インデックスが削除されました。"}));
  // The node leaves the tree once the drop is done.
  EXPECT_EQ(editor->lstConst->topLevelItem(1)->childCount(), 0);
}

TEST_F(TableEditorTest, DeleteOffersCascadeClearAndAViewNeedsIt) {
  TfrmObject* window = LogonWithTable();
  TfrmTable* editor = Open(*window, "T");
  ASSERT_NE(editor, nullptr);
  env.Dialogs().QueueMessage(IDYES);  // the item left as it is offered: clear
  editor->actDelete->trigger();
  // Without CASCADE the drop fails while view V depends on T, and the editor stays open.
  EXPECT_EQ(Journal(), Lines{"failed: DROP TABLE S1.T"});
  EXPECT_EQ(Windows<TfrmTable>().size(), 1u);
  env.Dialogs().messages.clear();
  // The ticked item turns on CASCADE, so this drop goes through.
  env.Dialogs().QueueMessage(IDYES, {true});
  editor->actDelete->trigger();
  // The closed editor is deleted later; running the deferred deletes finishes it before the
  // checks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Journal().back(), "DROP TABLE S1.T CASCADE");
  // The question names the table and what goes with it, as the
  // connection window's does.
  EXPECT_EQ(Boxes(), (Lines{"オブジェクトを削除しますか？\n\n  TABLE S1.T\n\n同時に削除されるもの:\n  TRIGGER S1.TR\n\nCASCADE "
                            "オプションで同時に削除されるもの:\n  VIEW S1.V",
                            "オブジェクトが削除されました。"}));
  // The table is gone from S1's catalogue rows.
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S1'"), "0");
}

// A user granted DROP alone on another user's table deletes it from the
// table's editor: the drop's hold of the table asks no privilege of its own.
TEST_F(TableEditorTest, AUserGrantedOnlyTheDropOfATableDeletesIt) {
  TfrmObject* window = Logon();
  window->ExecSQL("CREATE TABLE S1.D (A INTEGER)");
  // U2 is added through a separate session as ADMIN, then granted DROP alone on S1.D.
  symfoware::AddUser(symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret")->Database(), "U2", "pw");
  window->ExecSQL("GRANT DROP ON TABLE S1.D TO U2");
  // The editor below runs under U2's connection.
  auto* user = new TfrmObject(main.get(), "pw", "U2", "ORVTEST");
  env.Dialogs().messages.clear();
  symfoware::ClearStatementJournal();
  TfrmTable* editor = Open(*user, "D");
  ASSERT_NE(editor, nullptr);
  // CASCADE is left off, so the journal holds a plain DROP.
  env.Dialogs().QueueMessage(IDYES, {false});
  editor->actDelete->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Counts the holds of the table that ran without an error; exactly one must have run under U2's
  // DROP grant.
  size_t holds = 0;
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
    holds += TableHold(e.Statement) && e.Error.empty() ? 1 : 0;
  EXPECT_EQ(holds, 1u);
  EXPECT_EQ(Journal(), Lines{"DROP TABLE S1.D"});
  // Two boxes: the question and the done message checked next.
  EXPECT_EQ(Boxes().size(), 2u) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(Boxes().empty() ? "" : Boxes().back(), "オブジェクトが削除されました。");
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'D'"), "0");
}

TEST_F(TableEditorTest, ANewTableOnARemoteConnectionTakesTheFirstSpace) {
  TfrmObject* window = Logon();
  // Marked remote, so the storage comes from DBSPACE1, the first space, not from the definition
  // report.
  window->Remote = true;
  TfrmTable* editor = Open(*window, "");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "TABLE - 新規");
  EXPECT_EQ(editor->fraStorage->cmbTBS->currentText().toStdString(), "DBSPACE1");
  // A new table has the header and the entry row only.
  EXPECT_EQ(editor->grdColumn->RowCount(), 2);
  EXPECT_EQ(ConstTree(*editor), (Lines{"CONSTRAINT", "INDEX", "TRIGGER"}));
  editor->txtName->setText("N");
  editor->grdColumn->SetEditText(kColName, 1, "A");
  editor->grdColumn->SetEditText(kColType, 1, "INTEGER");
  Lines statements;
  editor->BuildCreateDDL(statements);
  // "    A" is 5 characters, plus 30 blanks, giving the same 35-character head as the other column
  // lines.
  EXPECT_EQ(statements, (Lines{"CREATE TABLE S1.N", "(", Padded("    A", 30) + "INTEGER", ")",
                               "ON DBSPACE1", ";"}));
  editor->SetChanged(false);
}

// The connection window's list of a schema's tables shows a table made in
// a table editor once the compile is over, without a refresh by the user.
TEST_F(TableEditorTest, ATableMadeInTheEditorAppearsInTheConnectionsList) {
  TfrmObject* window = Logon();
  window->ExecSQL("CREATE TABLE S1.OLD (A INTEGER)");
  // The tree is built, then the S1 schema's TABLE node is found by its texts.
  window->BuildTree();
  QTreeWidgetItem* tables = nullptr;
  QTreeWidgetItem* root = window->lstTree->topLevelItem(0);
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == "S1")
      for (int k = 0; k < root->child(i)->childCount(); ++k)
        if (root->child(i)->child(k)->text(0) == "TABLE") tables = root->child(i)->child(k);
  ASSERT_NE(tables, nullptr);
  window->lstTree->setCurrentItem(tables);
  const auto listed = [window] {
    Lines names;
    for (int i = 0; i < window->lstObject->topLevelItemCount(); ++i)
      names.push_back(window->lstObject->topLevelItem(i)->text(0).toStdString());
    std::sort(names.begin(), names.end());
    return names;
  };
  // qWaitFor processes events while the object list fills for the chosen node.
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == Lines{"OLD"}; }));

  TfrmTable* editor = Open(*window, "");
  ASSERT_NE(editor, nullptr);
  editor->txtName->setFocus();
  QTest::keyClicks(editor->txtName, "NEW");
  editor->grdColumn->SetEditText(kColName, 1, "A");
  editor->grdColumn->SetEditText(kColType, 1, "INTEGER");
  // After the compile the editor no longer holds a new table, and the list is expected to pick up
  // NEW with no BuildTree or FillObjectList call here.
  PreviewedCompile(*editor);
  EXPECT_FALSE(editor->IsNew);
  EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == (Lines{"NEW", "OLD"}); })) << listed().size();
}

TEST_F(TableEditorTest, TheCreateTextRunAndReadBackGivesTheSameTable) {
  TfrmObject* window = LogonWithTable();
  const Recreated t = Recreate(*window, "T");
  ASSERT_NE(t.editor, nullptr);
  // The comment is checked by value as well, so an empty comment on both sides would not pass.
  EXPECT_EQ(t.after.Comment, "表");
  EXPECT_EQ(t.after.Comment, t.before.Comment);
  EXPECT_EQ(t.after.Columns, t.before.Columns);
  EXPECT_EQ(t.after.Space, t.before.Space);
  EXPECT_EQ(Row(*t.editor, 2), (Lines{"", "C2", "INTEGER", "", "", "0", "件数"}));
}

TEST_F(TableEditorTest, IntervalColumnsKeepTheirQualifiersThroughTheCreateText) {
  TfrmObject* window = Logon();
  window->ExecSQL("CREATE TABLE S1.TI (A INTERVAL DAY(3) TO SECOND NOT NULL, B INTERVAL YEAR(4), "
                  "C INTERVAL minute(2) to second, D INTERVAL MONTH, PRIMARY KEY(A))");
  // Column A is stored with radix 10 and precision 3, the DAY(3) of its type.
  EXPECT_EQ(Value(*window, "SELECT DATA_TYPE || CAST(NUMERIC_RADIX AS VARCHAR(20)) || '/' || CAST(NUMERIC_PRECISION AS "
                           "VARCHAR(20)) FROM "
                           "RDBII_SYSTEM.RDBII_COLUMN WHERE COLUMN_NAME = 'A' AND DATA_TYPE = 'IT'"),
            "IT10/3");
  const Recreated t = Recreate(*window, "TI");
  ASSERT_NE(t.editor, nullptr);
  // The leading field's precision stays in the type text with an empty size cell; kChecked marks
  // key and not-null.
  EXPECT_EQ(Row(*t.editor, 1), (Lines{kChecked, "A", "INTERVAL DAY(3) TO SECOND", "", kChecked, "", ""}));
  // A single-field interval shows its precision in the size cell instead.
  EXPECT_EQ(Row(*t.editor, 2), (Lines{"", "B", "INTERVAL YEAR", "4", "", "", ""}));
  EXPECT_EQ(Row(*t.editor, 3), (Lines{"", "C", "INTERVAL MINUTE(2) TO SECOND", "", "", "", ""}));
  // D was written without a precision, yet the size cell shows 2.
  EXPECT_EQ(Row(*t.editor, 4), (Lines{"", "D", "INTERVAL MONTH", "2", "", "", ""}));
  EXPECT_EQ(t.after.Columns, t.before.Columns);
}

// Fraction digits written on a trailing SECOND stay in the catalogue
// through the editor's create text; a column without them keeps the default.
TEST_F(TableEditorTest, IntervalFractionDigitsKeepThroughTheCreateText) {
  struct Case {
    const char* column;
    const char* type;
    const char* size;
    const char* catalogued;  // NUMERIC_RADIX/NUMERIC_PRECISION/NUMERIC_SCALE
  };
  // Case A shows as INTERVAL SECOND with "3,2" in the size cell; E has no scale, so COALESCE gives
  // "-".
  const Case cases[] = {{"A", "INTERVAL SECOND", "3,2", "6/3/2"},
                        {"B", "INTERVAL DAY(3) TO SECOND(2)", "", "10/3/2"},
                        {"C", "INTERVAL HOUR(2) TO SECOND(0)", "", "12/2/0"},
                        {"D", "INTERVAL MINUTE(4) TO SECOND(9)", "", "13/4/9"},
                        {"E", "INTERVAL DAY(2) TO SECOND", "", "10/2/-"}};
  TfrmObject* window = Logon();
  window->ExecSQL("CREATE TABLE S1.TF (A INTERVAL SECOND(3,2), B INTERVAL DAY(3) TO SECOND(2), "
                  "C INTERVAL HOUR TO SECOND(0), D INTERVAL MINUTE(4) TO SECOND(9), E INTERVAL DAY TO SECOND)");
  const auto catalogued = [&](const Case& c) {
    return Value(*window, std::string("SELECT CAST(NUMERIC_RADIX AS VARCHAR(20)) || '/' || CAST(NUMERIC_PRECISION "
                                      "AS VARCHAR(20)) || '/' || COALESCE(CAST(NUMERIC_SCALE AS VARCHAR(20)), '-') "
                                      "FROM RDBII_SYSTEM.RDBII_COLUMN WHERE COLUMN_NAME = '") +
                                c.column + "' AND DATA_TYPE = 'IT'");
  };
  // Checked before and after Recreate, so the catalogue values themselves, not only the editor's
  // read, survive the CREATE text.
  for (const Case& c : cases) EXPECT_EQ(catalogued(c), c.catalogued) << c.column;
  const Recreated t = Recreate(*window, "TF");
  ASSERT_NE(t.editor, nullptr);
  EXPECT_EQ(t.after.Columns, t.before.Columns);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(Row(*t.editor, static_cast<int>(i) + 1), (Lines{"", c.column, c.type, c.size, "", "", ""})) << c.column;
    EXPECT_EQ(catalogued(c), c.catalogued) << c.column;
  }
}

TEST_F(TableEditorTest, AGlobalTemporaryTableIsDescribedAndLoaded) {
  TfrmObject* window = Logon();
  window->ExecSQL("CREATE GLOBAL TEMPORARY TABLE S1.TT\r\n(\r\n    A INTEGER COMMENT 'a'\r\n)\r\n"
                  "ON COMMIT PRESERVE ROWS\r\nCOMMENT 't'\r\nON DBSPACE1 10");
  // PRESERVE ROWS is stored as table type TP; DELETE ROWS below gives TD.
  EXPECT_EQ(Value(*window, "SELECT TABLE_TYPE FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'TT'"), "TP");
  TfrmTable* editor = Open(*window, "TT");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(Row(*editor, 1), (Lines{"", "A", "INTEGER", "", "", "", "a"}));
  EXPECT_EQ(editor->txtComment->text().toStdString(), "t");
  window->ExecSQL("CREATE GLOBAL TEMPORARY TABLE S1.TD (A INTEGER) ON COMMIT DELETE ROWS");
  EXPECT_EQ(Value(*window, "SELECT TABLE_TYPE FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'TD'"), "TD");
  // An unknown space is refused, and no table row is left behind.
  EXPECT_THROW(window->ExecSQL("CREATE GLOBAL TEMPORARY TABLE S1.TX (A INTEGER) ON COMMIT DELETE ROWS ON NOSPACE 1"),
               std::exception);
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'TX'"), "0");
}

TEST_F(TableEditorTest, ATemporaryTableKeepsItsKindSpacesAndRowsThroughTheCreateText) {
  testing_tools::UseStandinTools();  // a local connection: storage comes from the definition report
  TfrmObject* window = Logon();
  ASSERT_FALSE(window->IsRemote());
  // Registers DBSPACE2 as a space so the second temporary space can be used.
  testing_odbc::WriteCatalogue(*window, "INSERT INTO RDBII_SYSTEM.RDBII_OBJECT VALUES ('ORVTEST', '2', 'DBSPACE2')");
  window->ExecSQL("CREATE GLOBAL TEMPORARY TABLE S1.TT (A INTEGER NOT NULL, B CHAR(3), PRIMARY KEY(A)) "
                  "ON COMMIT PRESERVE ROWS ON DBSPACE1 10,DBSPACE2 5");
  const Recreated t = Recreate(*window, "TT");
  ASSERT_NE(t.editor, nullptr);
  EXPECT_EQ(t.after.Storage.Kind, kStorageTemporary);
  // Both spaces keep their order and numbers, "10" and "5", through the CREATE text.
  EXPECT_EQ(t.after.Storage.TemporarySpaces, (std::vector<TTemporarySpace>{{"DBSPACE1", "10"}, {"DBSPACE2", "5"}}));
  EXPECT_TRUE(t.after.Storage.PreserveRows);
  EXPECT_EQ(t.editor->fraStorage->cmbStorageType->currentText().toStdString(), "一時表");
  EXPECT_EQ(t.after.Columns, t.before.Columns);
  EXPECT_EQ(t.after.Storage, t.before.Storage);
  EXPECT_EQ(Value(*window, "SELECT TABLE_TYPE FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'TT'"), "TP");

  window->ExecSQL("CREATE GLOBAL TEMPORARY TABLE S1.TD (A INTEGER) ON COMMIT DELETE ROWS ON DBSPACE1 1");
  const Recreated d = Recreate(*window, "TD");
  ASSERT_NE(d.editor, nullptr);
  EXPECT_FALSE(d.after.Storage.PreserveRows);
  EXPECT_EQ(d.after.Storage.TemporarySpaces, (std::vector<TTemporarySpace>{{"DBSPACE1", "1"}}));
  window->ExecSQL("DROP TABLE S1.TD");
  // Dropping the table also removes its temporary-space rows.
  EXPECT_EQ(Value(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.STANDIN_TEMPORARY_SPACE WHERE TABLE_NAME = 'TD'"), "0");
}

class TableProgramTest : public TableEditorTest {
 protected:
  TableProgramTest() {
    // Handlers are cleared, then UI, SQL-work and object-editor handlers are registered on main,
    // so the program's actions reach these windows.
    ClearActionHandlers();
    RegisterUi(*main);
    RegisterSqlWork();
    RegisterObjEdit();
  }
};

TEST_F(TableProgramTest, DefinitionOfATableNameOpensTheTableEditor) {
  TfrmObject* window = LogonWithTable();
  main->actMain->Action("actViewSQL")->trigger();
  TfrmSQL* sql = Windows<TfrmSQL>().back();
  // "S1.T" is selected and the memo gets focus, so actEditOpen reads the selected name from the
  // SQL window.
  sql->txtSQL->Lines().SetTextStr("S1.T");
  sql->txtSQL->SelectAll();
  sql->txtSQL->clearFocus();
  sql->txtSQL->setFocus();
  QApplication::processEvents();
  main->actMain->Action("actEditOpen")->trigger();
  ASSERT_EQ(Windows<TfrmTable>().size(), 1u);
  TfrmTable* editor = Windows<TfrmTable>().front();
  EXPECT_EQ(editor->windowTitle().toStdString(), "TABLE - S1.T @ ORVTEST");
  EXPECT_EQ(editor->grdColumn->Cells(kColName, 1), "C1");

  // Each page can be made current on an editor opened through the program.
  for (QWidget* page : {editor->tabSource, editor->tabStorage, editor->tabGrant, editor->tabCross}) {
    editor->pagObject->setCurrentWidget(page);
    EXPECT_EQ(editor->pagObject->currentWidget(), page);
  }
  Lines grantees;
  // Only listed rows count: the owner ADMIN, user U2, user S1 and role R1.
  for (const TGranteeRow& row : editor->fraGrant->Rows())
    if (row.Listed) grantees.push_back(row.Name);
  std::sort(grantees.begin(), grantees.end());
  EXPECT_EQ(grantees, (Lines{"ADMIN", "R1", "S1", "U2"}));
  editor->pagObject->setCurrentWidget(editor->tabSource);
  ScriptOption.Schema = kSchemaAlways;
  std::ostringstream script;
  GenerateDDL(*window, kTableKind, "S1", "T", script, "", "");
  Lines source = SourceText(*editor);
  DeleteEmptyLines(source);
  // The source page matches the script writer once empty lines are removed and lines end with
  // CRLF.
  EXPECT_EQ(script.str(), CrLfText(source));

  editor->pagObject->setCurrentWidget(editor->tabDefine);
  editor->lstConst->setCurrentItem(editor->lstConst->topLevelItem(1)->child(0));
  editor->mnuConstOpen->trigger();
  EXPECT_EQ(Windows<TfrmIndex>().size(), 1u);
  // A comment typed into C1's row marks the editor changed; SetChanged(false) then clears the
  // flag.
  editor->grdColumn->SetEditText(kColComment, 1, "キー");
  EXPECT_TRUE(editor->Changed);
  editor->SetChanged(false);
}

}  // namespace
}  // namespace testing_objedit
