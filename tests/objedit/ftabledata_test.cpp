// The table editor's data page, its script with rows and its report on the
// stand-in: conditions, sort cells, the row limit, bind variables, the
// free-condition history, INSERT scripts replayed, and reports read back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QProcess>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "app/core/fobjcmdcore.h"
#include "app/core/fobjddlcore.h"
#include "app/core/fobjreportcore.h"
#include "app/core/ovwhere.h"
#include "app/core/fmainactcore.h"
#include "app/fmainact.h"
#include "app/core/ovatexit.h"
#include "app/fobjddl.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/fconst.h"
#include "objedit/ftable.h"
#include "objedit/rwhere.h"
#include "sqlwork/sqlregister.h"
#include "ui/uiregister.h"
#include "tests/objedit/frames_fixture.h"
#include "tests/standin/tools_sample.h"
#include "tests/ui/core/workbook_fixture.h"
#include "ui/core/ovworkbook.h"
#include "ui/fprint.h"
#include "ui/ovprinter.h"
#include "tests/common/dbgrid_typing.h"
#include "tests/platform/whenshown.h"
#include "ui/ovgrid.h"

namespace testing_objedit {
namespace {

class TableDataTest : public FramesTest {
 protected:
  // The tools on the path, as any earlier test may have left them: the
  // connection then has its storage level, and scripts write storage.
  TableDataTest() { testing_tools::UseStandinTools(); }
  // S1.D: A CHAR(5), B INTEGER, N NCHAR VARYING(10), D DATE, T TIMESTAMP,
  // X BLOB(1024); the key (B, A), a unique constraint on N and an index on D.
  TfrmObject* LogonWithData() {
    // Logon gives the connection window, and all of the setup DDL and rows go through its ExecSQL.
    TfrmObject* window = Logon();
    // A and B are NOT NULL because they form the key (B, A), so the report's PK column shows 2 for
    // A and 1 for B. The unique constraint on N is the first child under lstConst's first
    // top-level item, which the constraint tests open.
    window->ExecSQL("CREATE TABLE S1.D (A CHAR(5) NOT NULL, B INTEGER NOT NULL, N NCHAR VARYING(10), D DATE, "
                    "T TIMESTAMP, X BLOB(1024), PRIMARY KEY(B, A), UNIQUE(N))");
    // Index IXD on D is what the scripts are checked for as "CREATE DSO IXD", and what the report
    // lists with column D.
    window->ExecSQL("CREATE INDEX S1.D.IXD KEY(D) ON DBSPACE1");
    // This row fills every type, including a national string, a fractional timestamp and the blob
    // bytes X'00FF41', so replayed rows can be compared column by column.
    window->ExecSQL("INSERT INTO S1.D VALUES ('ABC', 10, N'日本語', DATE'2001-02-03', "
                    "TIMESTAMP'2001-02-03 10:11:12.250', X'00FF41')");
    // Every nullable column of this row is NULL, so the comparison queries' COALESCE branches give
    // '-' for it.
    window->ExecSQL("INSERT INTO S1.D VALUES ('XYZ', 20, NULL, NULL, NULL, NULL)");
    // The empty CHAR(5) and the doubled quote test the script's literals: the INSERT is expected
    // to read values(' ',30,'it''s'.
    window->ExecSQL("INSERT INTO S1.D VALUES ('', 30, N'it''s', DATE'2001-01-01', NULL, NULL)");
    // Messages left by the setup are dropped, so Boxes() in a test holds only what that test
    // caused.
    env.Dialogs().messages.clear();
    return window;
  }
  // The editor opens on the data page with a fourth argument of 2, as the first test checks.
  // topCount is the row limit shown in txtRecord, for example 1000 there. The default 0 leaves all
  // three rows fetched.
  static TfrmTable* OpenData(TfrmObject& window, int topCount = 0) {
    const TOpenArgs args{"S1", "D", kTableKind, 2, topCount, ""};
    // qobject_cast yields null if the editor is not a TfrmTable, and every test asserts against
    // that before going on.
    return qobject_cast<TfrmTable*>(TovObjectEditor::CreateEditor<TfrmTable>(window, args));
  }
  // Counts what the frame's dataset fetched, so with a row limit of 2 it is 2 even though the
  // table has 3 rows.
  static int Rows(TfrmTable& editor) { return editor.fraData->cdsData.RecordCount(); }
  // Row 0 of grdWhere is its title row, so the scan starts at 1; -1 means no such column. Finding
  // rows by name keeps the tests free of the grid's row order.
  static int WhereRow(TfrmTable& editor, const std::string& name) {
    for (int row = 1; row < editor.pnlWhere->grdWhere->RowCount(); ++row)
      if (editor.pnlWhere->grdWhere->Cells(kWhereName, row) == name) return row;
    return -1;
  }
};

// Opens with a limit of 1000, then fills the equal, upper-bound and sort cells and checks the
// WHERE and ORDER BY text the grid builds.
TEST_F(TableDataTest, ConditionsSortCellsAndTheRowLimitShapeTheQuery) {
  TfrmObject* window = LogonWithData();
  TfrmTable* editor = OpenData(*window, 1000);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->pagObject->currentWidget(), editor->tabData);
  EXPECT_EQ(editor->pnlWhere->txtRecord->text().toStdString(), "1000");
  EXPECT_EQ(Rows(*editor), 3);
  // With no conditions, BaseSQL lists every column quoted, in table order.
  EXPECT_EQ(editor->fraData->BaseSQL, "SELECT \"A\", \"B\", \"N\", \"D\", \"T\", \"X\" FROM \"S1\".\"D\"");
  // 7 is the title row plus one row for each of S1.D's six columns.
  ASSERT_EQ(editor->pnlWhere->grdWhere->RowCount(), 7);

  // With auto-quoting on, ABC typed into the equal cell of CHAR column A is rewritten as 'ABC', as
  // the next check shows. The numeric 20 for B stays bare.
  AppOption.WhereAutoQuote = true;
  editor->pnlWhere->grdWhere->SetCells(kWhereEqual, WhereRow(*editor, "A"), "ABC");
  editor->pnlWhere->grdWhere->SetCells(kWhereUpper, WhereRow(*editor, "B"), "20");
  // The sort cell "1 desc" is upper-cased to "1 DESC" and yields ORDER BY B DESC. The expected
  // text keeps the two spaces before ORDER BY.
  editor->pnlWhere->grdWhere->SetCells(kWhereSort, WhereRow(*editor, "B"), "1 desc");
  editor->pnlWhere->btnExec->trigger();
  EXPECT_EQ(editor->pnlWhere->grdWhere->Cells(kWhereEqual, WhereRow(*editor, "A")), "'ABC'");
  EXPECT_EQ(editor->pnlWhere->grdWhere->Cells(kWhereSort, WhereRow(*editor, "B")), "1 DESC");
  EXPECT_EQ(editor->fraData->BaseSQL, "SELECT \"A\", \"B\", \"N\", \"D\", \"T\", \"X\" FROM \"S1\".\"D\" WHERE A = "
                                      "'ABC' AND B <= 20  ORDER BY B DESC");
  // Only ('ABC', 10) meets A = 'ABC' and B <= 20, so one row is fetched.
  EXPECT_EQ(Rows(*editor), 1);

  // The free condition after the grid's is bracketed, and remembered.
  editor->pnlWhere->cmbWhere->setCurrentText("B = 10 OR B = 30");
  // The free text is ANDed, in brackets, with A = 'ABC' AND B <= 20. Of rows 10 and 30 only row 10
  // passes the grid's conditions, so one row remains.
  editor->pnlWhere->btnExec->trigger();
  EXPECT_EQ(Rows(*editor), 1);
  // The history is read per schema and table, and holds the one free condition just run.
  Lines history;
  LoadWhereHistory("S1", "D", history);
  EXPECT_EQ(history, Lines{"B = 10 OR B = 30"});

  // A limit of 0 is refused with a message box, which asks for an integer of 1 or more.
  editor->pnlWhere->txtRecord->setText("0");
  editor->pnlWhere->btnExec->trigger();
  EXPECT_EQ(Boxes(), Lines{"表示件数には1以上の整数を入力して下さい。"});
  // Emptying the limit lets the later run fetch all three rows.
  editor->pnlWhere->txtRecord->setText("");

  // Clearing asks first; the display columns come from the chooser.
  env.Dialogs().QueueMessage(IDYES);
  // The queued IDYES answers the confirmation that clearing the grid asks for.
  editor->pnlWhere->btnGrdWhereClearClick();
  editor->pnlWhere->cmbWhere->setCurrentText("");
  // The chooser's list sets both the SELECT list and its order: B before A, although the table has
  // A first.
  editor->DisplayColumns = {"B", "A"};
  editor->pnlWhere->btnExec->trigger();
  EXPECT_EQ(editor->fraData->BaseSQL, "SELECT \"B\", \"A\" FROM \"S1\".\"D\"");
  EXPECT_EQ(Rows(*editor), 3);
  // The frame's titles take the comments by column name.
  EXPECT_EQ(editor->FieldComment("B"), "");
  // Discard closes the editor so the next test finds no window left open.
  editor->Discard();
}

// Values a field cannot take, typed into the data page's cells and into a
// new record: each is refused where it was typed, whichever way the user
// leaves the cell, and the table keeps its rows as they were.
TEST_F(TableDataTest, ValuesAFieldCannotTakeAreRefusedWhereTheyWereTyped) {
  // S1.R gives an integer, a DECIMAL(7,2) and a DATE column for values of the wrong kind to be
  // typed into.
  TfrmObject* window = Logon();
  window->ExecSQL("CREATE TABLE S1.R (K INTEGER NOT NULL PRIMARY KEY, Q INTEGER, P DECIMAL(7,2), D DATE, N CHAR(3))");
  window->ExecSQL("INSERT INTO S1.R VALUES (1, 10, 1.25, DATE'2001-02-03', 'one')");
  window->ExecSQL("INSERT INTO S1.R VALUES (2, 20, 2.5, NULL, 'two')");
  // Reads keys 1 to 3 as text. Key 3 does not exist, so its part is empty and the whole string
  // ends in ";;".
  const auto rows = [&] {
    std::string all;
    for (const char* key : {"1", "2", "3"})
      all += Value(*window, "SELECT CAST(K AS VARCHAR(20)) || '|' || CAST(Q AS VARCHAR(20)) || '|' || "
                            "CAST(P AS VARCHAR(20)) || '|' || COALESCE(CAST(D AS CHAR(10)), '-') || '|' || N "
                            "FROM S1.R WHERE K = " + std::string(key)) + ";";
    return all;
  };
  const std::string before = rows();
  ASSERT_EQ(before, "1|10|1.25|2001-02-03|one;2|20|2.5|-|two;;");
  // UpdateMode lets the grid edit and insert records, so typed values reach field validation at
  // all.
  AppOption.UpdateMode = true;
  const TOpenArgs args{"S1", "R", kTableKind, 2, 0, ""};
  auto* editor = qobject_cast<TfrmTable*>(TovObjectEditor::CreateEditor<TfrmTable>(*window, args));
  ASSERT_NE(editor, nullptr);
  TfraData& frame = *editor->fraData;
  ASSERT_EQ(frame.cdsData.RecordCount(), 2);
  TovDBGridV& grid = *frame.grdData1;
  const testing_support::TDataGridUnderTest typed{grid, false, *editor->pnlWhere->txtRecord};
  // Grid column indices follow the table's order K, Q, P, D.
  constexpr int kKey = 0, kQuantity = 1, kPrice = 2, kDate = 3;
  // Types refused values into Q, P and D, both in a present record and in a new one, with K as the
  // key column, and expects each refusal where it was typed.
  testing_support::ExpectRefusalsInRecordAndNewRecord(typed, env.Dialogs(), {kQuantity, kPrice, kDate}, kKey);
  // Neither the typing nor the Discard below may change a stored row.
  EXPECT_EQ(rows(), before);
  editor->Discard();
  EXPECT_EQ(rows(), before);
}

TEST_F(TableDataTest, BindVariablesAreAskedForThenBound) {
  TfrmObject* window = LogonWithData();
  TfrmTable* editor = OpenData(*window);
  ASSERT_NE(editor, nullptr);
  // ":P" in B's equal cell makes P a bind variable instead of a literal.
  editor->pnlWhere->grdWhere->SetCells(kWhereEqual, WhereRow(*editor, "B"), ":P");
  editor->pnlWhere->btnExec->trigger();
  // grdParam appears with its title row and one row for P, and the dataset stays closed until P
  // has a value.
  EXPECT_FALSE(editor->pnlWhere->grdParam->isHidden());
  ASSERT_EQ(editor->pnlWhere->grdParam->RowCount(), 2);
  EXPECT_EQ(editor->pnlWhere->grdParam->Cells(0, 0), "バインド変数名");
  EXPECT_EQ(editor->pnlWhere->grdParam->Cells(0, 1), "P");
  EXPECT_FALSE(editor->fraData->cdsData.Active());
  // Column 1 of grdParam holds the value, so 20 is bound to P and matches one row.
  editor->pnlWhere->grdParam->SetCells(1, 1, "20");
  editor->pnlWhere->btnExec->trigger();
  EXPECT_EQ(Rows(*editor), 1);
  // With the cell cleared no variable is left, the parameter grid hides again and all three rows
  // return.
  editor->pnlWhere->grdWhere->SetCells(kWhereEqual, WhereRow(*editor, "B"), "");
  editor->pnlWhere->btnExec->trigger();
  EXPECT_TRUE(editor->pnlWhere->grdParam->isHidden());
  EXPECT_EQ(Rows(*editor), 3);
  editor->Discard();
}

TEST_F(TableDataTest, ScriptRowsReplayIntoAnEmptySchema) {
  TfrmObject* window = LogonWithData();
  window->ExecSQL("CREATE SCHEMA S2");
  // kSchemaAlways qualifies every name, so the renamed table appears in the text as "S2.D".
  ScriptOption.Schema = kSchemaAlways;
  ScriptOption.Insert = true;
  // InsertMode 0 writes the INSERTs into the script itself. Modes 1 and 2 in the next test send
  // them to data files instead.
  ScriptOption.InsertMode = 0;
  ScriptOption.Index = false;
  // The rows are the point; S1.D's storage names would meet their own.
  ScriptOption.Storage = false;
  std::ostringstream script;
  // Generates S1.D's DDL and rows under the name S2.D, into the schema created above.
  GenerateDDL(*window, kTableKind, "S1", "D", script, "S2", "D");
  const std::string text = script.str();
  EXPECT_NE(text.find("INSERT INTO S2.D values('ABC',10,N'日本語',DATE'2001-02-03',"), std::string::npos) << text;
  EXPECT_NE(text.find("X'00FF41')"), std::string::npos) << text;
  // The empty CHAR(5) value is written as ' ', and the quote inside N's value stays doubled.
  EXPECT_NE(text.find("values(' ',30,'it''s'"), std::string::npos) << text;
  Lines lines;
  // Script lines end in "\r\n", so splitting on that gives the statements ExecScript expects.
  for (const QString& line : QString::fromStdString(text).split("\r\n")) lines.push_back(line.toStdString());
  window->ExecScript(lines, false);
  // A row as text, its bytes in hexadecimal.
  const auto row = [&](const std::string& table, const std::string& key) {
    // TRIM(A) drops CHAR padding, and the COALESCEs stand '-' for NULL, so rows compare as plain
    // text.
    TovSQLQuery& q = window->OpenSQL("SELECT TRIM(A) || '|' || CAST(B AS VARCHAR(20)) || '|' || COALESCE(N, '-') || '|' "
                                     "|| COALESCE(CAST(D AS CHAR(10)), '-') || '|' || COALESCE(CAST(T AS CHAR(30)), '-'), "
                                     "X FROM " + table + " WHERE B = " + key);
    // A key with no row gives an empty string.
    if (q.Eof()) return std::string();
    // X is read separately and shown as upper-case hex, for example "00FF41", since its bytes need
    // not be valid text.
    const QVariant& bytes = q.Value(size_t{1});
    return q.AsString(size_t{0}) + "|" + (bytes.isNull() ? "-" : bytes.toByteArray().toHex().toUpper().toStdString());
  };
  // Each of the three rows in S2.D must equal its source row in S1.D.
  for (const char* key : {"10", "20", "30"}) EXPECT_EQ(row("S2.D", key), row("S1.D", key)) << key;
}

TEST_F(TableDataTest, RowsGoToTheirDataFilesAndIndexesFollow) {
  TfrmObject* window = LogonWithData();
  const std::string out = env.Path("out") + "/";
  // ScriptOption.Path ends in "/" because the file names in the cases below are built by plain
  // concatenation.
  ScriptOption.Path = out;
  ScriptOption.Insert = true;
  ScriptOption.Index = true;
  // With one script off and subdirectories on, data files go under the schema's folder S1.
  ScriptOption.OneScript = false;
  ScriptOption.SubDir = true;
  AppOption.TreeSort = kTreeBySchema;
  struct Case {
    int mode;
    std::string file;
  };
  // Mode 1 writes a data file per table (S1/DATA/D.SQL), and mode 2 writes one data file for the
  // schema (S1/_DATA.SQL).
  for (const Case& c : {Case{1, out + "S1/DATA/D.SQL"}, Case{2, out + "S1/_DATA.SQL"}}) {
    ScriptOption.InsertMode = c.mode;
    // Two runs per mode tell replacing from appending. Mode 1 ends with 3 INSERTs (the file is
    // rewritten), and mode 2 with 6 (rows are added to the end).
    for (int run = 0; run < 2; ++run) {
      std::ostringstream script;
      GenerateDDL(*window, kTableKind, "S1", "D", script, "", "");
      // With a data file in use, the rows stay out of the script while the index statement is
      // still in it.
      EXPECT_EQ(script.str().find("INSERT INTO"), std::string::npos);
      EXPECT_NE(script.str().find("CREATE DSO IXD\r\nINDEX ON S1.D(D)"), std::string::npos) << script.str();
    }
    std::ifstream file(c.file);
    std::stringstream data;
    data << file.rdbuf();
    size_t statements = 0;
    // Counts the statements by searching again from one past each find.
    for (size_t at = data.str().find("INSERT INTO"); at != std::string::npos; at = data.str().find("INSERT INTO", at + 1))
      ++statements;
    // One file per table is replaced, the one data file grows.
    EXPECT_EQ(statements, c.mode == 1 ? 3u : 6u) << c.file;
  }

  // Each data file is written whole: on a full disk (a file-size limit)
  // the rows fail with the system's reason and the file keeps its bytes;
  // within a script output the one data file changes when the output ends.
  const auto read = [](const std::string& path) {
    // A binary read keeps the exact bytes, "\r\n" included, for the before and after comparisons.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const Case& c : {Case{1, out + "S1/DATA/D.SQL"}, Case{2, out + "S1/_DATA.SQL"}}) {
    ScriptOption.InsertMode = c.mode;
    const std::string before = read(c.file);
    std::ostringstream script;
    {
      // A limit of half the present size makes writing the whole file fail. The limit is lifted
      // when the block ends, before the file is read back.
      const testing_workbook::ScopedFileSizeLimit full(before.size() / 2);
      try {
        GenerateDDL(*window, kTableKind, "S1", "D", script, "", "");
        // Reached only when GenerateDDL returns without throwing.
        ADD_FAILURE() << c.file << " was written";
      } catch (const std::runtime_error& e) {
        // The error names the file and the system's reason, "File too large".
        EXPECT_EQ(std::string(e.what()), "ファイル " + c.file + " に書き込めません。（File too large）");
      }
    }
    // After the failure the file holds exactly its old bytes.
    EXPECT_EQ(read(c.file), before) << c.file;
  }
  const std::string before = read(out + "S1/_DATA.SQL");
  // While a TScriptFiles output is open, the data file is left as it was until Finish is called.
  TScriptFiles output;
  std::ostringstream script;
  GenerateDDL(*window, kTableKind, "S1", "D", script, "", "");
  EXPECT_EQ(read(out + "S1/_DATA.SQL"), before);
  output.Finish();
  // After Finish the old bytes are a prefix of the file and it is longer, so the rows were
  // appended.
  EXPECT_EQ(read(out + "S1/_DATA.SQL").substr(0, before.size()), before);
  EXPECT_GT(read(out + "S1/_DATA.SQL").size(), before.size());
}

TEST_F(TableDataTest, ReportsFollowTheirDefinitions) {
  TfrmObject* window = LogonWithData();
  // Gives column A the comment '=A1'. In the report it comes back as the text "'=A1", with a
  // leading quote.
  testing_odbc::WriteCatalogue(*window,
                               "INSERT INTO RDBII_SYSTEM.RDBII_COMMENT SELECT T.DB_CODE, T.SCHEMA_CODE, T.TABLE_CODE, "
                               "C.COLUMN_CODE, 0, 'CL', '=A1' FROM RDBII_SYSTEM.RDBII_TABLE T, "
                               "RDBII_SYSTEM.RDBII_COLUMN C "
                               "WHERE C.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'D' AND C.COLUMN_NAME = 'A'");
  QDir().mkpath(QString::fromStdString(ShareDir + "xlsdef"));
  // The template's row 3 has a green fill. In the output every second row from 3 to 11 is filled,
  // which shows the template's two body rows copied for each record.
  Python(R"(
from openpyxl.styles import PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws["A3"] = "block"
ws["A3"].fill = PatternFill("solid", fgColor="00FF00")
wb.save(p))",
         ShareDir + "xlsdef/tpl.xlsx");
  // Headers and body cells are placed by ROW and COL within the sheet. A1 takes the table name "D"
  // and A2 stays empty. Body rows 3 to 8 take sequence, column name, key position and comment.
  Definition("table", R"(<OVDOC OVDOC-VERSION="2"><XLSDEF TYPE="TABLE" XLSFILE="tpl.xlsx" BODYTOP="3" BODYCOUNT="2">
<HEADER NAME="TABLENAME" ROW="1" COL="1"/><HEADER NAME="SCHEMA" ROW="1" COL="0"/>
<BODY NAME="SEQ" ROW="1" COL="1"/><BODY NAME="COLUMNNAME" ROW="1" COL="2"/><BODY NAME="PK" ROW="1" COL="3"/>
<BODY NAME="COMMENT" ROW="1" COL="4"/><BODY2 NAME="CONSTNAME" ROW="1" COL="2"/><BODY2 NAME="CONSTVALUE" ROW="1" COL="3"/>
</XLSDEF></OVDOC>)");
  // A VIEW definition, a version-3 file and an unfinished XML file. None of them is offered in the
  // table's output menu.
  Definition("view", R"(<OVDOC OVDOC-VERSION="2"><XLSDEF TYPE="VIEW" BODYTOP="1" BODYCOUNT="1"/></OVDOC>)");
  Definition("v3", R"(<OVDOC OVDOC-VERSION="3"><XLSDEF TYPE="TABLE" BODYTOP="1" BODYCOUNT="1"/></OVDOC>)");
  // BODYCOUNT 0 is offered in the menu, yet writing it is refused.
  Definition("zero", R"(<OVDOC OVDOC-VERSION="2"><XLSDEF TYPE="TABLE" BODYTOP="1" BODYCOUNT="0"/></OVDOC>)");
  Definition("broken", R"(<OVDOC OVDOC-VERSION="2"><XLSDEF TYPE="TABLE")");
  TfrmTable* editor = OpenData(*window);
  ASSERT_NE(editor, nullptr);
  Lines items;
  // The menu holds the print and save items, then the definitions offered.
  for (QAction* item : editor->popOutput->actions()) items.push_back(item->text().toStdString());
  // The view's definition and the broken files are not offered.
  EXPECT_EQ(items, (Lines{"印刷(&P)", "ファイル保存(&S)", "table", "zero"}));

  const std::string target = env.Path("out") + "/d.xlsx";
  editor->WriteReportFile("table", target);
  // Prints A1 and A2, then for rows 3 to 14 the first four cells and whether column A's fill is
  // set.
  EXPECT_EQ(Python(R"(
ws = openpyxl.load_workbook(p).active
print(ws["A1"].value, ws["A2"].value)
for r in range(3, 15):
    print(r, [ws.cell(r, c).value for c in range(1, 5)], ws.cell(r, 1).fill.fgColor.rgb != "00000000"))",
                   target),
            "D None\n"
            "3 [1, 'A', 2, \"'=A1\"] True\n"
            "4 [2, 'B', 1, None] False\n"
            "5 [3, 'N', None, None] True\n"
            "6 [4, 'D', None, None] False\n"
            "7 [5, 'T', None, None] True\n"
            "8 [6, 'X', None, None] False\n"
            "9 [None, None, None, None] True\n"
            "10 [None, None, '(N)', None] False\n"
            "11 [None, None, None, None] True\n"
            "12 [None, 'IXD', 'D', None] False\n"
            "13 [None, None, None, None] False\n"
            "14 [None, None, None, None] False");

  // The version-3 file fails with a runtime_error. The zero-count and broken files abort after a
  // message box each, which gives the two identical messages below.
  EXPECT_THROW(editor->WriteReportFile("v3", target), std::runtime_error);
  EXPECT_THROW(editor->WriteReportFile("zero", target), EAbort);
  EXPECT_THROW(editor->WriteReportFile("broken", target), EAbort);
  EXPECT_EQ(Boxes(), (Lines{"指定されたファイルの形式を認識できません。", "指定されたファイルの形式を認識できません。"}));

  // The connection window's per-table report goes through the registration.
  const TObjectReport* report = ObjectReport(kTableKind);
  ASSERT_NE(report, nullptr);
  const std::string folder = env.Path("each") + "/";
  // ExcelExt sets the file's extension, so the report for D lands as D.xlsx in the folder.
  AppOption.ExcelExt = ".xlsx";
  report->CreateReportFile(*window, "table", "S1", "D", folder);
  EXPECT_EQ(Python("print(openpyxl.load_workbook(p).active['A1'].value)", folder + "D.xlsx"), "D");
  editor->Discard();
}

// Report items carry caption, short-cut and tag of the main window's report
// item at the definition file's place, as the connection window's copy does.
TEST_F(TableDataTest, ReportItemsTakeCaptionShortCutAndTagOfTheMainWindowsItem) {
  TfrmObject* window = LogonWithData();
  // The VIEW definition sorts first, so b_table is the report menu's item at index 1.
  Definition("a_view", R"(<OVDOC OVDOC-VERSION="2"><XLSDEF TYPE="VIEW" OUTPUTTYPE="1"/></OVDOC>)");
  Definition("b_table", R"(<OVDOC OVDOC-VERSION="2"><XLSDEF TYPE="TABLE" OUTPUTTYPE="1"/></OVDOC>)");
  main->actMain->BuildReportMenu();
  QAction* mainItem = main->actMain->mnuReport->actions()[1];
  ASSERT_EQ(mainItem->text().toStdString(), "b_table");
  // The short-cut is set on the main item after the menu is built. The connection window copies
  // the menu afterwards, so the copy must carry it over.
  const QKeySequence keys(QStringLiteral("Ctrl+F7"));
  mainItem->setShortcut(keys);
  window->CopyReportMenu();
  TfrmTable* editor = OpenData(*window);
  ASSERT_NE(editor, nullptr);
  // Checks the connection window's copy, then the last item of the editor's object menu and of its
  // output pop-up.
  std::vector<QAction*> items{window->mnuReport->actions()[1]};
  for (QMenu* menu : {editor->mnuObject, editor->popOutput}) items.push_back(menu->actions().back());
  for (QAction* item : items) {
    EXPECT_EQ(item->text().toStdString(), "b_table");
    EXPECT_EQ(item->shortcut(), keys);
    EXPECT_EQ(item->property("Tag").toInt(), 2);
  }
  // Only the object menu's item acts on the key.
  EXPECT_EQ(items[1]->shortcutContext(), Qt::WindowShortcut);
  EXPECT_EQ(items[2]->shortcutContext(), Qt::WidgetShortcut);
  editor->Discard();
}

// CROSS and COVERCROSS write the 相関 page's trees: a line per node, one
// full-width space per level.
TEST_F(TableDataTest, TheReportsCrossReferencesAreTheTreesAsText) {
  // LogonWithObjects supplies S1.T1 with the views, procedure and trigger named in the expected
  // tree.
  TfrmObject* window = LogonWithObjects();
  // CROSS goes to A1, COVERCROSS to A2, and the column names start at row 3.
  Definition("cross", R"(<OVDOC OVDOC-VERSION="2"><XLSDEF TYPE="TABLE" BODYTOP="3" BODYCOUNT="1">
<HEADER NAME="CROSS" ROW="1" COL="1"/><HEADER NAME="COVERCROSS" ROW="2" COL="1"/>
<BODY NAME="COLUMNNAME" ROW="1" COL="1"/></XLSDEF></OVDOC>)");
  const TOpenArgs args{"S1", "T1", kTableKind, 0, 0, ""};
  auto* editor = qobject_cast<TfrmTable*>(TovObjectEditor::CreateEditor<TfrmTable>(*window, args));
  ASSERT_NE(editor, nullptr);
  const std::string target = env.Path("out") + "/cross.xlsx";
  editor->WriteReportFile("cross", target);
  // Cell line breaks are shown as '|'. Each level adds one full-width space: V1 is one level under
  // T1 and V2 two.
  EXPECT_EQ(Python("ws = openpyxl.load_workbook(p).active\nfor r in range(1, 6): print(r, str(ws.cell(r, 1).value)"
                   ".replace('\\n', '|'))",
                   target),
            "1 S1.T1\n"
            "2 S1.T1|　S1.V1|　　S1.V2|　S1.P1|　S1.TR1\n"
            "3 C1\n"
            "4 C2\n"
            "5 None");
  editor->Discard();
}

// Printing lays the CREATE text out under the table's name; a changed
// window prints nothing until it is compiled or reloaded.
TEST_F(TableDataTest, PrintingPutsTheCreateTextOnPagesTitledWithTheTable) {
  SetPrintOwner(main.get());
  // Clears the print owner however the test ends, so no later test keeps the main window as its
  // owner.
  const AtExit noOwner([] { SetPrintOwner(nullptr); });
  PrintOption = {0, 20, 20, 20, 20, "IPAGothic", 10};
  TfrmObject* window = LogonWithData();
  TfrmTable* editor = OpenData(*window);
  ASSERT_NE(editor, nullptr);
  const std::string pdf = env.Path("table.pdf");
  // The queued file answers the dialog that asks where the PDF goes.
  env.Dialogs().QueueFile(pdf);
  // Runs when the print form is shown: it picks the last printer entry and confirms.
  testing_support::WhenShown<TfrmPrint>([](TfrmPrint& form) {
    form.cmbPrinterName->setCurrentIndex(form.cmbPrinterName->count() - 1);  // the PDF file
    form.btnOk->click();
  });
  ASSERT_TRUE(editor->actPrint->isEnabled());
  editor->actPrint->trigger();
  // The printed pages are kept in the main window's prtData, where their items can be read back.
  ASSERT_GE(main->prtData.PageCount(), 1);
  const TPrintPage& page = main->prtData.Pages(0);
  ASSERT_GE(page.Items.size(), 3u);
  // The first item is the table's name as title, and the third is the CREATE text's first line.
  EXPECT_EQ(page.Items[0].Text, "S1.D");
  EXPECT_EQ(page.Items[2].Text, "CREATE TABLE S1.D");
  EXPECT_GT(QFileInfo(QString::fromStdString(pdf)).size(), 0);

  // Once the comment is edited, both print and save are disabled.
  Edit(*editor->txtComment, "changed");
  EXPECT_FALSE(editor->actPrint->isEnabled());
  EXPECT_FALSE(editor->actSave->isEnabled());
  // Marks the window as unchanged so that Discard closes it without a question.
  editor->SetChanged(false);
  editor->Discard();
}

}  // namespace
}  // namespace testing_objedit

namespace testing_objedit {
namespace {

// Reuses the data fixture, since constraints are opened from the table editor's tree.
class ConstraintEditorTest : public TableDataTest {};

TEST_F(ConstraintEditorTest, OpensFromTheTableTreeAndEditsTheTableScript) {
  TfrmObject* window = LogonWithData();
  TfrmTable* table = TableDataTest::OpenData(*window);
  ASSERT_NE(table, nullptr);
  table->pagObject->setCurrentWidget(table->tabDefine);
  // Under the first top-level item, the first child is the unique constraint on N.
  QTreeWidgetItem* unique = table->lstConst->topLevelItem(0)->child(0);
  ASSERT_NE(unique, nullptr);
  table->lstConst->setCurrentItem(unique);
  table->mnuConstOpen->trigger();
  ASSERT_EQ(Windows<TfrmConst>().size(), 1u);
  TfrmConst* editor = Windows<TfrmConst>().front();
  // The title joins the schema with the node's third sub-item and the connection name.
  EXPECT_EQ(editor->windowTitle().toStdString(),
            "CONSTRAINT - S1." + static_cast<TovTreeNode*>(unique)->SubItem(2).toStdString() + " @ ORVTEST");
  EXPECT_EQ(editor->ConstraintColumns(), Lines{"N"});
  // One entry for each of S1.D's six columns.
  ASSERT_EQ(editor->lstTabCol->count(), 6);
  EXPECT_FALSE(editor->actCompile->isEnabled());

  // Unchanged columns build nothing.
  EXPECT_EQ(editor->ChangedTableScript(), std::nullopt);
  // Asking for a script with nothing changed gives std::nullopt and a message that no change was
  // found.
  EXPECT_EQ(Boxes(), Lines{"変更箇所が見つかりませんでした。"});
  env.Dialogs().messages.clear();

  // N to N, A; whatever the TEXTOUT options say.
  editor->lstTabCol->item(0)->setSelected(true);
  // Item 0 is column A, so it is added after N.
  editor->btnInsClick();
  EXPECT_EQ(editor->ConstraintColumns(), (Lines{"N", "A"}));
  // Runs with every TEXTOUT option off, then on. Both runs must give the same shape: UNIQUE(N, A)
  // in place of UNIQUE(N), the index kept and no INSERT line.
  for (const bool options : {false, true}) {
    ScriptOption.Schema = options ? kSchemaUnlessOwner : kSchemaAlways;
    ScriptOption.Index = options;
    ScriptOption.Insert = options;
    ScriptOption.NullLine = options;
    const auto script = editor->ChangedTableScript();
    ASSERT_TRUE(script);
    EXPECT_EQ((*script)[0], "CREATE TABLE S1.D");
    EXPECT_NE(std::find(script->begin(), script->end(), "    UNIQUE(N, A)"), script->end());
    EXPECT_EQ(std::find(script->begin(), script->end(), "    UNIQUE(N)"), script->end());
    EXPECT_NE(std::find(script->begin(), script->end(), "CREATE DSO IXD"), script->end());
    EXPECT_EQ(std::find_if(script->begin(), script->end(),
                           [](const std::string& l) { return l.rfind("INSERT", 0) == 0; }),
              script->end());
  }
  // Deleting the last line before ")" takes the comma of the line before.
  editor->DeleteMode = true;
  // DeleteMode builds the table script with the constraint left out. The flag is reset at once so
  // the later checks see normal mode.
  const auto deleted = editor->ChangedTableScript();
  editor->DeleteMode = false;
  ASSERT_TRUE(deleted);
  const auto close = std::find(deleted->begin(), deleted->end(), ")");
  ASSERT_NE(close, deleted->end());
  // The line before ")" must not end in a comma once the constraint that was last in the list is
  // gone.
  EXPECT_NE((close - 1)->back(), ',');
  EXPECT_EQ(std::find(deleted->begin(), deleted->end(), "    UNIQUE(N)"), deleted->end());
  editor->Discard();

  // A new constraint goes before the closing ")".
  table->lstConst->setCurrentItem(table->lstConst->topLevelItem(0));
  // With the top-level item selected, a new constraint editor opens, titled as new.
  table->mnuConstNewClick();
  TfrmConst* added = Windows<TfrmConst>().back();
  EXPECT_EQ(added->windowTitle().toStdString(), "CONSTRAINT - 新規");
  // Item 1 is column B.
  added->lstTabCol->item(1)->setSelected(true);
  added->btnInsClick();
  EXPECT_EQ(Boxes(), Lines{});
  const auto script = added->ChangedTableScript();
  ASSERT_TRUE(script);
  const auto end = std::find(script->begin(), script->end(), ")");
  ASSERT_NE(end, script->end());
  EXPECT_EQ(*(end - 1), "    UNIQUE(B)");
  // The line before the new constraint gains a comma, so the column list stays valid.
  EXPECT_EQ((end - 2)->back(), ',');
  added->Discard();
  table->Discard();
}

}  // namespace
}  // namespace testing_objedit

namespace testing_objedit {
namespace {

// The program as it runs: the registration routines, the connection
// window's open dispatch with the data page and a row count, the report
// item, and the constraint editor from the tree.
class TableDataProgramTest : public TableDataTest {
 protected:
  TableDataProgramTest() {
    // Earlier tests may have left action handlers registered, so they are cleared before the UI,
    // SQL-work and object-editor registrations run.
    ClearActionHandlers();
    RegisterUi(*main);
    RegisterSqlWork();
    RegisterObjEdit();
  }
};

TEST_F(TableDataProgramTest, DataPageReportAndConstraintEditorThroughTheProgram) {
  TfrmObject* window = LogonWithData();
  Definition("table", R"(<OVDOC OVDOC-VERSION="2"><XLSDEF TYPE="TABLE" BODYTOP="2" BODYCOUNT="1">
<HEADER NAME="TABLENAME" ROW="1" COL="1"/><BODY NAME="COLUMNNAME" ROW="1" COL="1"/></XLSDEF></OVDOC>)");
  main->actMain->BuildReportMenu();
  // Goes through the connection window's open dispatch with a row limit of 2, so txtRecord shows
  // "2" and two of the three rows are fetched.
  TovForm* form = OpenObject(*window, kTableKind, "S1", "D", 2, 0, 2);
  auto* editor = qobject_cast<TfrmTable*>(form);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->pagObject->currentWidget(), editor->tabData);
  EXPECT_EQ(editor->pnlWhere->txtRecord->text().toStdString(), "2");
  EXPECT_EQ(Rows(*editor), 2);
  // B = 30 matches exactly one row.
  editor->pnlWhere->grdWhere->SetCells(kWhereEqual, WhereRow(*editor, "B"), "30");
  editor->pnlWhere->btnExec->trigger();
  EXPECT_EQ(Rows(*editor), 1);
  // Generating test data waits for the generator's handler.
  EXPECT_FALSE(editor->actDataGenerate->isEnabled());
  EXPECT_TRUE(editor->actOutput->isEnabled());

  // The report item is found in the object menu by its definition's name.
  QAction* report = nullptr;
  for (QAction* item : editor->mnuObject->actions())
    if (item->text() == "table") report = item;
  ASSERT_NE(report, nullptr);
  const std::string target = env.Path("out") + "/prog.xlsx";
  // The queued path answers the report's save dialog.
  env.Dialogs().QueueFile(target);
  report->trigger();
  EXPECT_EQ(Boxes(), Lines{"ファイルが出力されました。"});
  // TABLENAME fills A1 with "D". The body starts at row 2 with one column name per row, so A2 is
  // "A" and A7 is "X".
  EXPECT_EQ(Python("ws = openpyxl.load_workbook(p).active\nprint(ws['A1'].value, ws['A2'].value, ws['A7'].value)", target),
            "D A X");
  // The folder of the chosen file is kept as ExcelDir, ending in "/".
  EXPECT_EQ(AppOption.ExcelDir, env.Path("out") + "/");
  const std::string saved = env.Path("sql") + "/d.sql";
  QDir().mkpath(QString::fromStdString(env.Path("sql")));
  env.Dialogs().QueueFile(saved);
  // Saving adds the script message after the earlier report message.
  editor->actSave->trigger();
  EXPECT_EQ(Boxes(), (Lines{"ファイルが出力されました。", "スクリプトが出力されました。"}));
  std::ifstream file(saved);
  std::string first;
  std::getline(file, first);
  // getline splits at "\n" only, so the "\r" of the CRLF line end stays at the end of the first
  // line.
  EXPECT_EQ(first, "CREATE TABLE S1.D\r");
  // The save folder is kept as FileDir, like ExcelDir above.
  EXPECT_EQ(AppOption.FileDir, env.Path("sql") + "/");

  editor->pagObject->setCurrentWidget(editor->tabDefine);
  editor->lstConst->setCurrentItem(editor->lstConst->topLevelItem(0)->child(0));
  // Opening from the tree through the registered handlers gives one constraint editor, with the
  // unique constraint's column N.
  editor->mnuConstOpen->trigger();
  ASSERT_EQ(Windows<TfrmConst>().size(), 1u);
  EXPECT_EQ(Windows<TfrmConst>().front()->ConstraintColumns(), Lines{"N"});
}

}  // namespace
}  // namespace testing_objedit
