// A schema written by the connection window's script output into one
// script, with its rows and grants, and run on a fresh data source by the
// script runner: the views come after what they read and a table after
// the tables its foreign keys reference, the catalogue there holds what it
// held here, every row is back, and the sequence goes on after the numbers
// it gave.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "app/core/fobjcmdcore.h"
#include "app/core/ovatexit.h"
#include "editor/ovmemo.h"
#include "objedit/core/rebuildcheck.h"
#include "objedit/ftable.h"
#include "sqlwork/fexecscr.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "tests/objedit/objedit_fixture.h"

namespace testing_objedit {
namespace {

// One part of the schema: the statements that make it.
struct TExportPart {
  const char* what;
  Lines statements;
};

const TExportPart kExportTables{
    "tables with defaults, keys, comments, an index and rows",
    {"CREATE TABLE S1.T (C1 CHAR(4) NOT NULL COMMENT 'コード', C2 INTEGER DEFAULT 0, C3 CHAR VARYING(20) DEFAULT "
     "'x y', PRIMARY KEY(C1), UNIQUE(C2)) COMMENT '表' ON DBSPACE1",
     "CREATE TABLE S1.\"low er\" (\"a b\" SMALLINT NOT NULL, N NCHAR VARYING(10), PRIMARY KEY(\"a b\")) ON "
     "DBSPACE1",
     "CREATE INDEX S1.T.IX KEY(C3) ON DBSPACE1", "INSERT INTO S1.T VALUES ('A', 1, 'it''s; -- no')",
     "INSERT INTO S1.T VALUES ('B', 2, NULL)", "INSERT INTO S1.\"low er\" VALUES (1, 'ア')"}};
// Each view reads one whose name sorts after its own.
const TExportPart kExportViews{"views over views, one with its own column names and comments",
                         {"CREATE VIEW S1.VZ AS SELECT C1, C2 FROM S1.T",
                          "CREATE VIEW S1.VA (K COMMENT 'キー', N) COMMENT 'ビュー' AS SELECT C1, C2 FROM S1.VZ",
                          "CREATE VIEW S1.VB AS SELECT K FROM S1.VA WHERE N > 0"}};

const std::vector<TExportPart> kExportParts{
    kExportTables,
    kExportViews,
    {"a trigger",
     {"CREATE TRIGGER S1.TR BEFORE INSERT ON S1.T REFERENCING NEW AS N FOR EACH ROW WHEN (N.C2 > 100)\r\n"
      "INSERT INTO S1.\"low er\" VALUES (9, 'z');"}},
    {"a sequence that gave 5, 7 and 9",
     {"CREATE SEQUENCE S1.SQ INCREMENT BY 2 START WITH 5 MAXVALUE 1000 MINVALUE 1",
      "SELECT S1.SQ.NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE", "SELECT S1.SQ.NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE",
      "SELECT S1.SQ.NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE"}},
    {"grants on tables and views to a user and a role",
     {"GRANT SELECT ON TABLE S1.T TO U2 WITH GRANT OPTION", "GRANT INSERT, UPDATE ON TABLE S1.T TO ROLE R1",
      "GRANT SELECT ON TABLE S1.VA TO U2", "GRANT SELECT ON TABLE S1.VB TO ROLE R1"}},
    {"a procedure whose body holds ';' in a literal and a '--' comment with ';', a function with ';' in its texts",
     {"CREATE PROCEDURE S1.P(OUT B CHAR VARYING(10))\r\nBEGIN\r\n  -- set it; then return\r\n  SET B = 'x;y';\r\n"
      "END",
      "CREATE FUNCTION S1.F(IN INT) RETURNS INT COMMENT 'one; two -- three' LANGUAGE C NAME 'f;g' LIBRARY "
      "'/lib/f.so'"}},
    {"grants on the routines, the sequence and the trigger",
     {"GRANT EXECUTE ON PROCEDURE S1.P TO ROLE R1", "GRANT EXECUTE ON FUNCTION S1.F TO U2",
      "GRANT SELECT ON SEQUENCE S1.SQ TO U2", "GRANT SELECT ON SEQUENCE S1.SQ TO ROLE R1"}},
    // CHILD's name sorts before the table it references.
    {"CHECK and FOREIGN KEY constraints",
     {"CREATE TABLE S1.CHILD (ID INTEGER NOT NULL, C1 CHAR(4), Q INTEGER, PRIMARY KEY(ID), CHECK (Q > 0), "
      "FOREIGN KEY (C1) REFERENCES S1.T(C1)) ON DBSPACE1",
      "INSERT INTO S1.CHILD VALUES (1, 'A', 5)"}},
};

// The catalogue tables compared, and what each row is read as: every code
// written as the object it stands for, the times of making and the data
// source's own name left out, the sequence's first value apart.
const Lines kExportComparedTables{"RDBII_SCHEMA",       "RDBII_ROLE_PRIV",    "RDBII_PRIVILEGES", "RDBII_TABLE",
                            "RDBII_TABLE_EX",     "RDBII_COLUMN",       "RDBII_COMMENT",    "RDBII_INDEX",
                            "RDBII_CONSTRAINT",   "RDBII_COLUMN_USAGE", "RDBII_TRIGGER",    "RDBII_TRIG_COLUMNS",
                            "RDBII_SEQUENCE",     "RDBII_PROC",         "RDBII_PROC_EX",    "RDBII_PROC_COL",
                            "RDBII_DESCRIPTION",  "RDBII_TABLE_USAGE",  "RDBII_DSI_STATUS",
                            "RDBII_CHECK_CONSTRAINT", "RDBII_REFERENTIAL_CONSTRAINT", "RDBII_INDEX_KEY"};
const Lines kExportUncompared{"CREATE_TIME", "DB_NAME", "TRIG_DB_NAME", "START_WITH_VAL"};
// Codes of columns, written as the column they stand for.
const Lines kExportPositionCodes{"COLUMN_CODE", "EVENT_OBJ_COL_CODE"};
const char* const kExportColumnLabels =
    "SELECT C.TABLE_CODE, C.COLUMN_CODE, 'column ' || T.SCHEMA_NAME || '.' || T.TABLE_NAME || '.' || C.COLUMN_NAME "
    "FROM RDBII_SYSTEM.RDBII_COLUMN C JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = C.TABLE_CODE";
// Texts a script may lay out anew: compared token for token.
const Lines kExportLaidOutTexts{"DESC_VALUE", "ACTION_STMT_LIST", "ACTION_CONDITION"};
// What each code stands for.
const Lines kExportCodeLabels{
    "SELECT DB_CODE, 'database' FROM RDBII_SYSTEM.RDBII_DATABASE",
    "SELECT SCHEMA_CODE, 'schema ' || SCHEMA_NAME FROM RDBII_SYSTEM.RDBII_SCHEMA",
    "SELECT USER_CODE, 'user ' || USER_NAME FROM RDBII_SYSTEM.RDBII_USER",
    "SELECT ROLE_CODE, 'role ' || ROLE_NAME FROM RDBII_SYSTEM.RDBII_ROLE",
    "SELECT TABLE_CODE, 'table ' || SCHEMA_NAME || '.' || TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE",
    "SELECT I.INDEX_DSO_CODE, 'index ' || T.SCHEMA_NAME || '.' || T.TABLE_NAME || '.' || I.INDEX_DSO_NAME FROM "
    "RDBII_SYSTEM.RDBII_INDEX I JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = I.TABLE_CODE",
    "SELECT C.CONSTRAINT_CODE, 'constraint ' || T.SCHEMA_NAME || '.' || T.TABLE_NAME || ' ' || C.CONSTRAINT_TYPE || "
    "' ' || (SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_CONSTRAINT D WHERE D.TABLE_CODE = C.TABLE_CODE AND "
    "D.CONSTRAINT_TYPE = C.CONSTRAINT_TYPE AND D.CONSTRAINT_CODE < C.CONSTRAINT_CODE) FROM "
    "RDBII_SYSTEM.RDBII_CONSTRAINT C JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = C.TABLE_CODE",
    "SELECT TRIG_CODE, 'trigger ' || TRIG_SCHEMA_NAME || '.' || TRIG_NAME FROM RDBII_SYSTEM.RDBII_TRIGGER",
    "SELECT SEQUENCE_CODE, 'sequence ' || SCHEMA_NAME || '.' || SEQUENCE_NAME FROM RDBII_SYSTEM.RDBII_SEQUENCE",
    "SELECT PROCEDURE_CODE, 'routine ' || SCHEMA_NAME || '.' || PROCEDURE_NAME FROM RDBII_SYSTEM.RDBII_PROC",
};

bool ExportAmong(const Lines& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The text's tokens, one blank between words and none beside marks,
// whatever blanks and line breaks stood between them; literals, quoted
// names and comments byte for byte, a line comment ended by a line break.
std::string ExportTokens(const std::string& text) {
  std::string out;
  bool gap = false;
  const auto mark = [](char c) { return c == '(' || c == ')' || c == ',' || c == ';'; };
  for (size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      gap = true;
      ++at;
      continue;
    }
    size_t end = at + 1;
    if (c == '\'' || c == '"') {
      end = text.find(c, at + 1);
      end = end == std::string::npos ? text.size() : end + 1;
    } else if (text.compare(at, 2, "--") == 0) {
      end = text.find_first_of("\r\n", at);
      end = end == std::string::npos ? text.size() : end;
    } else if (text.compare(at, 2, "/*") == 0) {
      end = text.find("*/", at + 2);
      end = end == std::string::npos ? text.size() : end + 2;
    }
    if (gap && !out.empty() && !mark(out.back()) && !mark(c) && out.back() != '\n') out += ' ';
    gap = false;
    out += text.substr(at, end - at);
    // What follows a line comment is code: where it ends counts.
    if (c == '-' && end - at >= 2) out += '\n';
    at = end;
  }
  return out;
}

// What `a` holds beyond `b`, each line as often as it is in excess.
Lines ExportOnlyIn(Lines a, Lines b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  Lines only;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only));
  return only;
}

class SchemaExportTest : public ObjEditTest {
 protected:
  // The logon's data source prepared alike on both sides: schema S1, user
  // U2 and role R1.
  TfrmObject* Prepared(const std::string& dataSource) {
    auto* window = new TfrmObject(main.get(), "secret", "ADMIN", dataSource);
    symfoware::AddUser(window->Module().Connection.Session().Database(), "U2", "pw");
    for (const char* sql : {"CREATE SCHEMA S1", "CREATE ROLE R1"}) window->ExecSQL(sql);
    return window;
  }
  static void Make(TfrmObject& window, const std::vector<TExportPart>& parts) {
    for (const TExportPart& part : parts)
      for (const std::string& sql : part.statements) {
        SCOPED_TRACE(sql);
        if (sql.rfind("SELECT", 0) == 0)
          Value(window, sql);
        else
          window.ExecSQL(sql);
      }
  }
  // Every object of a schema written by the script output into one file
  // with its rows and grants; the file's text.
  std::string Export(TfrmObject& window, const std::string& schema = "S1") {
    AppOption.TypeTable = AppOption.TypeIndex = AppOption.TypeView = AppOption.TypeProc = AppOption.TypeFunc =
        AppOption.TypeTrigger = AppOption.TypeSeq = true;
    AppOption.ShowLevel1 = true;
    AppOption.TreeSort = kTreeBySchema;
    ScriptOption = {};
    ScriptOption.OneScript = true;
    ScriptOption.SameName = true;
    ScriptOption.Schema = kSchemaAlways;
    ScriptOption.Insert = true;
    ScriptOption.Grant = true;
    const std::string file = env.Path("schema.sql");
    SetScriptOutputDialog([&](TovConnectionWindow&, std::string& target, std::string&) {
      target = file;
      return true;
    });
    const AtExit noDialog([] { SetScriptOutputDialog(nullptr); });
    window.BuildTree();
    QTreeWidgetItem* root = window.lstTree->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
      if (root->child(i)->text(0).toStdString() == schema) window.lstTree->setCurrentItem(root->child(i));
    window.FillObjectList(true);
    window.lstObject->selectAll();
    env.Dialogs().messages.clear();
    window.mnuObjectClick();
    window.Action("actScript")->trigger();
    EXPECT_EQ(Boxes(), Lines{"スクリプトが出力されました。"});
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Runs the file on the window's data source in the script runner, going
  // on past errors; the statements that failed.
  Lines RunBack(TfrmObject& window, const std::string& script) {
    const std::string file = env.Path("run.sql");
    std::ofstream(file, std::ios::binary) << script;
    ShowExecScript(window);
    std::vector<TfrmExecScript*> runners = Windows<TfrmExecScript>();
    EXPECT_EQ(runners.size(), 1u);
    if (runners.empty()) return {"no runner"};
    TfrmExecScript& runner = *runners.front();
    runner.WMDropFiles({file});
    symfoware::ClearStatementJournal();
    env.Dialogs().messages.clear();
    env.Dialogs().QueueMessage(IDYES, {false, false});
    env.Dialogs().QueueMessage(IDOK);
    runner.actExec->trigger();
    EXPECT_EQ(Boxes().back(), "スクリプトの実行を終了しました。");
    runner.close();
    // Gone before the next run looks for its runner.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Lines failed;
    for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
      if (!e.Error.empty()) failed.push_back(e.Statement + " -> " + e.Error);
    return failed;
  }
  static void ExpectSame(const Lines& original, const Lines& restored) {
    EXPECT_EQ(ExportOnlyIn(original, restored), Lines{}) << "lost";
    EXPECT_EQ(ExportOnlyIn(restored, original), Lines{}) << "changed or added";
    EXPECT_FALSE(original.empty());
  }
  // The catalogue read as names, table by table, rows sorted.
  static Lines Catalogue(TfrmObject& window) {
    platform::SqlSession& session = window.Module().Connection.Session();
    std::map<std::string, std::string> labels;
    for (const std::string& sql : kExportCodeLabels)
      for (const auto& row : testing_odbc::DirectQuery(session, sql)) labels[row[0]] = row[1];
    // A column's code may count within its table alone: it is read with
    // the code of its table, or of the trigger's table.
    std::map<std::pair<std::string, std::string>, std::string> columnLabels;
    for (const auto& row : testing_odbc::DirectQuery(session, kExportColumnLabels))
      columnLabels[{row[0], row[1]}] = row[2];
    std::map<std::string, std::string> triggerTables;
    for (const auto& row :
         testing_odbc::DirectQuery(session, "SELECT TRIG_CODE, EVENT_OBJ_TBL_CODE FROM RDBII_SYSTEM.RDBII_TRIGGER"))
      triggerTables[row[0]] = row[1];
    Lines facts;
    for (const std::string& table : kExportComparedTables) {
      Lines columns;
      for (const auto& info : testing_odbc::DirectQuery(session, "PRAGMA RDBII_SYSTEM.table_info(" + table + ")"))
        columns.push_back(info[1]);
      Lines rows;
      for (const auto& row : testing_odbc::DirectQuery(session, "SELECT * FROM RDBII_SYSTEM." + table)) {
        std::string fact = table;
        const auto at = [&](const std::string& name) {
          const auto found = std::find(columns.begin(), columns.end(), name);
          return found == columns.end() ? std::string() : row[static_cast<size_t>(found - columns.begin())];
        };
        const std::string owningTable =
            table == "RDBII_TRIG_COLUMNS" ? triggerTables[at("TRIG_CODE")] : at("TABLE_CODE");
        for (size_t i = 0; i < row.size() && i < columns.size(); ++i) {
          const std::string& column = columns[i];
          if (ExportAmong(kExportUncompared, column)) continue;
          std::string value = row[i];
          const bool code = column.size() >= 4 && column.compare(column.size() - 4, 4, "CODE") == 0;
          if (ExportAmong(kExportPositionCodes, column) && !value.empty()) {
            const auto label = columnLabels.find({owningTable, value});
            value = label == columnLabels.end() ? "?" : label->second;
          } else if (code && !value.empty()) {
            value = labels.count(value) ? labels[value] : "?";
          }
          if (ExportAmong(kExportLaidOutTexts, column)) value = ExportTokens(value);
          fact += " " + column + "=" + value;
        }
        rows.push_back(fact);
      }
      std::sort(rows.begin(), rows.end());
      facts.insert(facts.end(), rows.begin(), rows.end());
    }
    return facts;
  }
  // Every row of the schema's tables, each table's rows sorted.
  static Lines Rows(TfrmObject& window, const std::string& schema = "S1") {
    platform::SqlSession& session = window.Module().Connection.Session();
    Lines rows;
    for (const auto& table : testing_odbc::DirectQuery(
             session, "SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = '" + schema +
                          "' AND TABLE_TYPE = 'BS' ORDER BY 1")) {
      Lines these;
      for (const auto& row :
           testing_odbc::DirectQuery(session, "SELECT * FROM \"" + schema + "\".\"" + table[0] + "\"")) {
        std::string text = table[0];
        for (const std::string& value : row) text += "|" + value;
        these.push_back(text);
      }
      std::sort(these.begin(), these.end());
      rows.insert(rows.end(), these.begin(), these.end());
    }
    return rows;
  }
};

// VA reads VZ and VB reads VA: written in list (name) order they could not
// run; the script writes them after what they read and says so first.
TEST_F(SchemaExportTest, ViewsComeAfterWhatTheyReadAndRunBack) {
  TfrmObject* window = Prepared("ORVTEST");
  Make(*window, {kExportTables, kExportViews});
  const std::string script = Export(*window);
  EXPECT_EQ(script.rfind(std::string(kScriptOrderHeader) + "\r\n", 0), 0u) << script;
  Lines order;
  static const std::regex kCreate("(^|\n)CREATE (TABLE|VIEW|INDEX) ([^\r\n]+)");
  for (auto it = std::sregex_iterator(script.begin(), script.end(), kCreate); it != std::sregex_iterator(); ++it)
    order.push_back((*it)[3]);
  EXPECT_EQ(order, (Lines{"S1.T", "S1.\"low er\"", "S1.T.IX", "S1.VZ", "S1.VA", "S1.VB"})) << script;

  odbc.CreateStandin("ADMIN", "secret", "ORVTEST2");
  TfrmObject* fresh = Prepared("ORVTEST2");
  EXPECT_EQ(RunBack(*fresh, script), Lines{});
  ExpectSame(Catalogue(*window), Catalogue(*fresh));
}

// Every kind of object, run back: equal catalogues and rows, and the
// sequence's next number is not one it gave before.
TEST_F(SchemaExportTest, AWholeSchemaRunsBackEqual) {
  TfrmObject* window = Prepared("ORVTEST");
  Make(*window, kExportParts);
  const std::string script = Export(*window);
  odbc.CreateStandin("ADMIN", "secret", "ORVTEST2");
  TfrmObject* fresh = Prepared("ORVTEST2");
  EXPECT_EQ(RunBack(*fresh, script), Lines{}) << script;
  ExpectSame(Catalogue(*window), Catalogue(*fresh));
  ExpectSame(Rows(*window), Rows(*fresh));
  EXPECT_EQ(Value(*fresh, "SELECT S1.SQ.NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE"), "11");
}

// A key taking a sequence's values by its default, and a UNIQUE on the
// key's columns: the script writes both as made, and they run back with
// their rows to an equal catalogue, the default filling the key there too.
TEST_F(SchemaExportTest, ASequenceDefaultAndAUniqueOnTheKeyRunBackEqual) {
  const TExportPart keys{"keys from a sequence and a UNIQUE on a key of two columns",
                         {"CREATE SEQUENCE S1.X_SEQ",
                          "CREATE TABLE S1.NUMBERED (ID INTEGER NOT NULL DEFAULT (S1.X_SEQ.NEXTVAL), N CHAR(4), "
                          "PRIMARY KEY(ID)) ON DBSPACE1",
                          "CREATE TABLE S1.PAIRED (A INTEGER NOT NULL, B CHAR(2) NOT NULL, C DECIMAL(9,0) DEFAULT "
                          "S1.X_SEQ.NEXTVAL, PRIMARY KEY(A, B), UNIQUE(A, B)) ON DBSPACE1",
                          "INSERT INTO S1.NUMBERED (N) VALUES ('a')", "INSERT INTO S1.PAIRED (A, B) VALUES (1, 'x')"}};
  TfrmObject* window = Prepared("ORVTEST");
  Make(*window, {keys});
  const std::string script = Export(*window);
  EXPECT_NE(script.find("DEFAULT S1.X_SEQ.NEXTVAL"), std::string::npos) << script;
  EXPECT_EQ(script.find("NEXTVAL("), std::string::npos) << script;
  EXPECT_NE(script.find("UNIQUE"), std::string::npos) << script;
  odbc.CreateStandin("ADMIN", "secret", "ORVTEST2");
  TfrmObject* fresh = Prepared("ORVTEST2");
  EXPECT_EQ(RunBack(*fresh, script), Lines{}) << script;
  ExpectSame(Catalogue(*window), Catalogue(*fresh));
  ExpectSame(Rows(*window), Rows(*fresh));
  fresh->ExecSQL("INSERT INTO S1.NUMBERED (N) VALUES ('b')");
  EXPECT_EQ(Value(*fresh, "SELECT COUNT(*) FROM S1.NUMBERED WHERE ID IS NOT NULL"), "2");
}

// Columns of interval types, with and without their precisions and
// fraction digits, one with a default, and rows of interval values: the script writes each type as
// catalogued and each value so that it runs back to an equal catalogue and
// equal rows, the default filling the column there too.
TEST_F(SchemaExportTest, IntervalColumnsAndTheirValuesRunBackEqual) {
  const TExportPart spans{
      "interval columns of every class with rows",
      {"CREATE TABLE S1.SPANS (ID INTEGER NOT NULL, YM INTERVAL YEAR(3) TO MONTH, Y INTERVAL YEAR, D INTERVAL DAY(4), "
       "DS INTERVAL DAY(3) TO SECOND, HM INTERVAL HOUR TO MINUTE DEFAULT INTERVAL '0:45' HOUR TO MINUTE, "
       "S INTERVAL SECOND(4), PRIMARY KEY(ID)) ON DBSPACE1",
       "INSERT INTO S1.SPANS VALUES (1, INTERVAL '12-3' YEAR TO MONTH, INTERVAL '7' YEAR, INTERVAL -'5' DAY, "
       "INTERVAL '3 04:05:06.5' DAY TO SECOND, INTERVAL '1:30' HOUR TO MINUTE, INTERVAL '12.25' SECOND)",
       "INSERT INTO S1.SPANS (ID, HM) VALUES (2, '-0:05')", "INSERT INTO S1.SPANS (ID) VALUES (3)"}};
  // Fraction digits written on a trailing SECOND, with values that use
  // them all.
  const TExportPart fractions{
      "interval columns with fraction digits with rows",
      {"CREATE TABLE S1.FRACTIONS (ID INTEGER NOT NULL, S INTERVAL SECOND(3,2), DS INTERVAL DAY(3) TO SECOND(2), "
       "HS INTERVAL HOUR TO SECOND(0), MS INTERVAL MINUTE(4) TO SECOND(9), PRIMARY KEY(ID)) ON DBSPACE1",
       "INSERT INTO S1.FRACTIONS VALUES (1, INTERVAL '12.45' SECOND, INTERVAL '10 01:02:03.25' DAY TO SECOND, "
       "INTERVAL '7:08:09' HOUR TO SECOND, INTERVAL '12:05.123456789' MINUTE TO SECOND)",
       "INSERT INTO S1.FRACTIONS VALUES (2, INTERVAL -'0.07' SECOND, INTERVAL -'1 00:00:00.5' DAY TO SECOND, "
       "INTERVAL '0:00:01' HOUR TO SECOND, INTERVAL -'0:00.000000001' MINUTE TO SECOND)"}};
  TfrmObject* window = Prepared("ORVTEST");
  Make(*window, {spans, fractions});
  const std::string script = Export(*window);
  for (const char* type : {"INTERVAL YEAR(3) TO MONTH", "INTERVAL DAY(4)", "INTERVAL DAY(3) TO SECOND",
                           "INTERVAL HOUR(2) TO MINUTE", "INTERVAL SECOND(4)", "INTERVAL SECOND(3,2)",
                           "INTERVAL DAY(3) TO SECOND(2)", "INTERVAL HOUR(2) TO SECOND(0)",
                           "INTERVAL MINUTE(4) TO SECOND(9)"})
    EXPECT_NE(script.find(type), std::string::npos) << type << "\n" << script;
  odbc.CreateStandin("ADMIN", "secret", "ORVTEST2");
  TfrmObject* fresh = Prepared("ORVTEST2");
  EXPECT_EQ(RunBack(*fresh, script), Lines{}) << script;
  ExpectSame(Catalogue(*window), Catalogue(*fresh));
  ExpectSame(Rows(*window), Rows(*fresh));
  EXPECT_EQ(Value(*fresh, "SELECT ID FROM S1.SPANS WHERE DS > INTERVAL '3' DAY"), "1");
  EXPECT_EQ(Value(*fresh, "SELECT ID FROM S1.FRACTIONS WHERE MS = INTERVAL '12:05.123456789' MINUTE TO SECOND"),
            "1");
  fresh->ExecSQL("INSERT INTO S1.SPANS (ID) VALUES (4)");
  EXPECT_EQ(Value(*fresh, "SELECT COUNT(*) FROM S1.SPANS WHERE HM = INTERVAL '45' MINUTE"), "2");
}

// Index keys that are expressions, descending columns and both beside
// plain columns, written by the script output as made and run back to an
// equal catalogue with the rows.
TEST_F(SchemaExportTest, ExpressionAndDescendingIndexKeysRunBackEqual) {
  const TExportPart indexes{"indexes of expressions, of descending columns and of both",
                            {"CREATE TABLE S1.PEOPLE (ID INTEGER NOT NULL, NAME VARCHAR(20), AGE INTEGER, PRIMARY "
                             "KEY(ID)) ON DBSPACE1",
                             "CREATE INDEX S1.PEOPLE.IX_LOWER KEY(LOWER(NAME)) ON DBSPACE1",
                             "CREATE INDEX S1.IX_MIXED ON PEOPLE (AGE DESC, UPPER(TRIM(NAME)) /* folded */ DESC, ID)",
                             "CREATE INDEX S1.PEOPLE.IX_SUM KEY(ABS(AGE - 40) * 2, NAME DESC) ON DBSPACE1",
                             "INSERT INTO S1.PEOPLE VALUES (1, 'Bob', 30)", "INSERT INTO S1.PEOPLE VALUES (2, 'alice', 41)"}};
  TfrmObject* window = Prepared("ORVTEST");
  Make(*window, {indexes});
  const std::string script = Export(*window);
  for (const char* key : {"KEY(LOWER(NAME))", "KEY(AGE DESC, UPPER(TRIM(NAME)) DESC, ID)",
                          "KEY(ABS(AGE - 40) * 2, NAME DESC)"})
    EXPECT_NE(script.find(key), std::string::npos) << key << "\n" << script;
  odbc.CreateStandin("ADMIN", "secret", "ORVTEST2");
  TfrmObject* fresh = Prepared("ORVTEST2");
  EXPECT_EQ(RunBack(*fresh, script), Lines{}) << script;
  ExpectSame(Catalogue(*window), Catalogue(*fresh));
  ExpectSame(Rows(*window), Rows(*fresh));
  EXPECT_EQ(Value(*fresh, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_INDEX_KEY WHERE KEY_EXPRESSION IS NOT NULL"), "3");
}

// A view whose query holds forms the stand-in runs otherwise (datetime
// literals, SUBSTRING and TRIM forms, EXTRACT, a quantified comparison):
// written out with its query as written, run back to an equal catalogue,
// and it answers there as here.
TEST_F(SchemaExportTest, AViewOfRewrittenFormsRunsBackAsWritten) {
  const char kQuery[] =
      "SELECT C1, SUBSTRING(C1 FROM 1 FOR 1) AS F, TRIM(BOTH ' ' FROM C1) AS B, EXTRACT(YEAR FROM DATE "
      "'2024-02-29') AS Y FROM S1.T WHERE C2 >= ALL (SELECT C2 FROM S1.T WHERE C2 IS NOT NULL) AND "
      "CURRENT_TIMESTAMP > TIMESTAMP '2000-01-01 00:00:00'";
  const TExportPart view{"a view of rewritten forms", {std::string("CREATE VIEW S1.VF AS ") + kQuery}};
  TfrmObject* window = Prepared("ORVTEST");
  Make(*window, {kExportTables, view});
  const std::string script = Export(*window);
  // Laid out by the script output, each form as written.
  for (const char* form : {"SUBSTRING(C1", "TRIM(BOTH ' '", "EXTRACT(YEAR", "DATE '2024-02-29'", ">= ALL(",
                           "TIMESTAMP '2000-01-01 00:00:00'"})
    EXPECT_NE(script.find(form), std::string::npos) << form << "\n" << script;
  EXPECT_EQ(script.find("STANDIN_"), std::string::npos) << script;
  odbc.CreateStandin("ADMIN", "secret", "ORVTEST2");
  TfrmObject* fresh = Prepared("ORVTEST2");
  EXPECT_EQ(RunBack(*fresh, script), Lines{}) << script;
  ExpectSame(Catalogue(*window), Catalogue(*fresh));
  EXPECT_EQ(Value(*window, "SELECT B || F || CAST(Y AS CHAR(4)) FROM S1.VF"), "BB2024");
  EXPECT_EQ(Value(*fresh, "SELECT B || F || CAST(Y AS CHAR(4)) FROM S1.VF"), "BB2024");
}

// A table whose CHECKs and DEFAULTs hold forms the stand-in runs otherwise
// (datetime and interval literals, SUBSTRING, TRIM and EXTRACT forms, a
// value function, a sequence's number, a negative number), one CHECK added
// by ALTER TABLE: written out as written, run back to an equal catalogue,
// and the CHECKs hold there as here.
TEST_F(SchemaExportTest, ChecksAndDefaultsOfRewrittenFormsRunBackAsWritten) {
  const TExportPart table{
      "a table of rewritten CHECK and DEFAULT forms",
      {"CREATE SEQUENCE S1.SQ",
       "CREATE TABLE S1.K (ID INTEGER NOT NULL, C CHAR(6) DEFAULT 'ab', D DATE DEFAULT DATE '2024-02-29', TS "
       "TIMESTAMP DEFAULT TIMESTAMP '2024-02-29 10:11:12', I INTERVAL DAY(3) DEFAULT INTERVAL '3' DAY, CD DATE "
       "DEFAULT CURRENT_DATE, N INTEGER DEFAULT -5, Q DECIMAL(9) DEFAULT S1.SQ.NEXTVAL, PRIMARY KEY(ID), CHECK "
       "(SUBSTRING(C FROM 1 FOR 1) <> 'z'), CHECK (D > DATE '2024-01-01'), CHECK (EXTRACT(YEAR FROM TS) = 2024)) ON "
       "DBSPACE1",
       "ALTER TABLE S1.K ADD CONSTRAINT KI CHECK (I < INTERVAL '10' DAY AND TRIM(BOTH ' ' FROM C) <> 'x')",
       "INSERT INTO S1.K (ID) VALUES (1)"}};
  TfrmObject* window = Prepared("ORVTEST");
  Make(*window, {table});
  const std::string script = Export(*window);
  for (const char* form :
       {"SUBSTRING(C FROM 1 FOR 1)", "DATE '2024-01-01'", "EXTRACT(YEAR FROM TS)", "INTERVAL '10' DAY",
        "TRIM(BOTH ' ' FROM C)", "DATE '2024-02-29'", "TIMESTAMP '2024-02-29 10:11:12'", "INTERVAL '3' DAY",
        "CURRENT_DATE", "-5", "S1.SQ.NEXTVAL"})
    EXPECT_NE(script.find(form), std::string::npos) << form << "\n" << script;
  EXPECT_EQ(script.find("STANDIN_"), std::string::npos) << script;
  odbc.CreateStandin("ADMIN", "secret", "ORVTEST2");
  TfrmObject* fresh = Prepared("ORVTEST2");
  EXPECT_EQ(RunBack(*fresh, script), Lines{}) << script;
  ExpectSame(Catalogue(*window), Catalogue(*fresh));
  for (TfrmObject* side : {window, fresh}) {
    EXPECT_EQ(Value(*side, "SELECT CAST(D AS CHAR(10)) || ' ' || CAST(N AS CHAR(2)) FROM S1.K"), "2024-02-29 -5");
    for (const char* broken : {"INSERT INTO S1.K (ID, C) VALUES (2, 'zz')", "INSERT INTO S1.K (ID, C) VALUES (3, ' x ')",
                               "INSERT INTO S1.K (ID, D) VALUES (4, DATE '2023-01-01')"})
      EXPECT_THROW(side->ExecSQL(broken), std::exception) << broken;
    EXPECT_EQ(Value(*side, "SELECT COUNT(*) FROM S1.K"), "1");
  }
}

// A view of one schema reading tables of another, written out with its
// schema and run back after the schema it reads: equal catalogues, and it
// reads the rows there.
TEST_F(SchemaExportTest, AViewReadingAnotherSchemaRunsBackAfterIt) {
  const TExportPart views{"views of S2 over S1's table and over each other",
                          {"CREATE SCHEMA S2", "CREATE VIEW S2.VX (K, N) AS SELECT C1, C2 FROM S1.T WHERE C2 > 1",
                           "CREATE VIEW S2.VW AS SELECT K FROM VX"}};
  TfrmObject* window = Prepared("ORVTEST");
  Make(*window, {kExportTables, views});
  const std::string tables = Export(*window);
  const std::string script = Export(*window, "S2");
  EXPECT_NE(script.find("CREATE VIEW S2.VW"), std::string::npos) << script;
  odbc.CreateStandin("ADMIN", "secret", "ORVTEST2");
  TfrmObject* fresh = Prepared("ORVTEST2");
  fresh->ExecSQL("CREATE SCHEMA S2");
  EXPECT_EQ(RunBack(*fresh, tables), Lines{}) << tables;
  EXPECT_EQ(RunBack(*fresh, script), Lines{}) << script;
  ExpectSame(Catalogue(*window), Catalogue(*fresh));
  EXPECT_EQ(Value(*fresh, "SELECT K FROM S2.VW"), "B");
}

// A schema written as public scripts are, in the server's dialect: a
// comment before each statement, lower-case names, CHECK and FOREIGN KEY in
// and after CREATE TABLE, GRANT ALL and money columns. Loaded by the script runner, written out by the
// script output and run back: equal catalogues and rows.
TEST_F(SchemaExportTest, APublicStyleScriptLoadsAndRunsBackEqual) {
  const std::string script =
      "-- Countries, departments and staff\r\n"
      "/* the countries */\r\n"
      "create table s1.country (\r\n    code char(2) not null,\r\n    name varchar(40),\r\n"
      "    primary key (code)\r\n) on dbspace1\r\n;\r\n"
      "-- departments and their budgets\r\n"
      "create table s1.dept (\r\n    dept_no integer not null primary key,\r\n"
      "    budget decimal(12,2) check (budget >= 0),\r\n"
      "    country char(2) references s1.country (code)\r\n) on dbspace1\r\n;\r\n"
      "/* staff */ create table s1.staff (\r\n    id integer not null,\r\n    dept_no integer,\r\n"
      "    salary decimal(9,2),\r\n    primary key (id)\r\n) on dbspace1\r\n;\r\n"
      "-- the keys added after\r\n"
      "alter table s1.staff add constraint fk_dept foreign key (dept_no) references s1.dept (dept_no)\r\n;\r\n"
      "-- no unpaid staff\r\nalter table s1.staff add check (salary > 0)\r\n;\r\n"
      "-- rows\r\ninsert into s1.country values ('JP', 'Japan')\r\n;\r\n"
      "/* a budget */ insert into s1.dept values (10, 1234567.89, 'JP')\r\n;\r\n"
      "-- a salary\r\ninsert into s1.staff values (1, 10, 350000.25)\r\n;\r\n"
      "-- who reads\r\ngrant all privileges on table s1.country to u2\r\n;\r\n"
      "/* and writes */\r\ngrant all on table s1.dept to role r1\r\n;\r\n";
  TfrmObject* window = Prepared("ORVTEST");
  EXPECT_EQ(RunBack(*window, script), Lines{});
  EXPECT_EQ(Rows(*window), (Lines{"COUNTRY|JP|Japan", "DEPT|10|1234567.89|JP", "STAFF|1|10|350000.25"}));
  const std::string exported = Export(*window);
  odbc.CreateStandin("ADMIN", "secret", "ORVTEST2");
  TfrmObject* fresh = Prepared("ORVTEST2");
  EXPECT_EQ(RunBack(*fresh, exported), Lines{}) << exported;
  ExpectSame(Catalogue(*window), Catalogue(*fresh));
  ExpectSame(Rows(*window), Rows(*fresh));
}

// A schema written out while a rebuild of S1.T is stranded, its rows in a
// marked copy: the script keeps the copy and its rows but not the mark, so
// where it runs S1.T opens editable and is deleted.
TEST_F(SchemaExportTest, AStrandedRebuildsMarkStaysBehind) {
  TfrmObject* window = Prepared("ORVTEST");
  Make(*window, {kExportTables});
  const std::string copy = "T_0000000001";
  window->ExecSQL("CREATE TABLE S1." + copy + " (C1 CHAR(4), C2 INTEGER, C3 CHAR VARYING(20)) ON DBSPACE1");
  window->ExecSQL("INSERT INTO S1." + copy + " SELECT * FROM S1.T");
  window->ExecSQL(RebuildMarkStatement("S1", copy, RebuildMarkText("S1", "T", "ADMIN", "1")));
  ASSERT_FALSE(TableDeleteHeldElsewhere(*window, "S1", "T").empty()) << "the mark holds S1.T here";
  const std::string script = Export(*window);
  EXPECT_EQ(script.find("orv rebuild"), std::string::npos) << script;
  odbc.CreateStandin("ADMIN", "secret", "ORVTEST2");
  TfrmObject* fresh = Prepared("ORVTEST2");
  EXPECT_EQ(RunBack(*fresh, script), Lines{}) << script;
  EXPECT_EQ(Value(*fresh, "SELECT COUNT(*) FROM S1." + copy), "2");
  const TOpenArgs args{"S1", "T", kTableKind, 0, 0, ""};
  env.Dialogs().messages.clear();
  auto* editor = qobject_cast<TfrmTable*>(TovObjectEditor::CreateEditor<TfrmTable>(*fresh, args));
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->grdColumn->isEnabled());
  EXPECT_EQ(Boxes(), Lines{});
  env.Dialogs().QueueMessage(IDYES, {true});
  editor->actDelete->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Boxes().empty() ? "" : Boxes().back(), "オブジェクトが削除されました。") << ::testing::PrintToString(Boxes());
  EXPECT_EQ(Value(*fresh, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S1' AND TABLE_NAME = 'T'"),
            "0");
}

// A public script written without schemas, a comment before each
// statement, lower-case names and money columns up to 31 digits: loaded
// into the logon user's schema, every digit kept, written out and run back
// equal.
TEST_F(SchemaExportTest, ASchemaLessScriptWithMoneyColumnsRunsBackEqual) {
  const std::string script =
      "-- ledgers\r\ncreate table ledger (\r\n    id integer not null primary key,\r\n"
      "    amount decimal(16,2),\r\n    rate decimal(31,10),\r\n    total numeric(20,4)\r\n) on dbspace1\r\n;\r\n"
      "/* their lines */\r\ncreate table line (id integer not null, ledger_id integer references ledger (id), "
      "w decimal(18,3), primary key (id)) on dbspace1\r\n;\r\n"
      "-- a later column\r\nalter table line add (note_amount decimal(24,6))\r\n;\r\n"
      "-- rows\r\ninsert into ledger values (1, 12345678901234.56, 123456789012345678901.1234567891, "
      "1234567890123456.7891)\r\n;\r\n"
      "/* a line */ insert into line values (1, 1, 123456789012345.678, -123456789012345678.123456)\r\n;\r\n"
      "-- mended\r\nupdate ledger set amount = -98765432109876.54 where id = 1\r\n;\r\n";
  TfrmObject* window = Prepared("ORVTEST");
  window->ExecSQL("CREATE SCHEMA ADMIN");
  EXPECT_EQ(RunBack(*window, script), Lines{});
  const Lines rows{"LEDGER|1|-98765432109876.54|123456789012345678901.1234567891|1234567890123456.7891",
                   "LINE|1|1|123456789012345.678|-123456789012345678.123456"};
  EXPECT_EQ(Rows(*window, "ADMIN"), rows);
  const std::string exported = Export(*window, "ADMIN");
  odbc.CreateStandin("ADMIN", "secret", "ORVTEST2");
  TfrmObject* fresh = Prepared("ORVTEST2");
  fresh->ExecSQL("CREATE SCHEMA ADMIN");
  EXPECT_EQ(RunBack(*fresh, exported), Lines{}) << exported;
  ExpectSame(Catalogue(*window), Catalogue(*fresh));
  EXPECT_EQ(Rows(*fresh, "ADMIN"), rows) << exported;
}

// A schema a dump tool writes back whole, run back into a fresh data
// source with no statement refused: equal catalogues and rows, and the
// script has the lines each part names in that order.
TEST_F(SchemaExportTest, KeyCyclesQuotedNamesAndKeyOrdersRunBackEqual) {
  struct Case {
    const char* what;
    Lines statements;
    Lines inOrder;  // lines of the script, in this order
  } cases[] = {
      {"a two-table cycle, a self-reference, and ASSIGN referencing PROJ, which depends on the cycle",
       {"CREATE TABLE S1.DEPT (DEPT_NO INTEGER NOT NULL, MANAGER INTEGER, PRIMARY KEY(DEPT_NO)) ON DBSPACE1",
        "CREATE TABLE S1.EMP (ID INTEGER NOT NULL, DEPT_NO INTEGER, BOSS INTEGER, PRIMARY KEY(ID), CONSTRAINT "
        "FK_DEPT FOREIGN KEY (DEPT_NO) REFERENCES S1.DEPT(DEPT_NO), CONSTRAINT FK_BOSS FOREIGN KEY (BOSS) "
        "REFERENCES S1.EMP(ID)) ON DBSPACE1",
        "CREATE TABLE S1.ASSIGN (ID INTEGER NOT NULL, P INTEGER, PRIMARY KEY(ID)) ON DBSPACE1",
        "CREATE TABLE S1.PROJ (P INTEGER NOT NULL, DEPT_NO INTEGER, PRIMARY KEY(P), FOREIGN KEY (DEPT_NO) "
        "REFERENCES S1.DEPT(DEPT_NO)) ON DBSPACE1",
        "ALTER TABLE S1.ASSIGN ADD CONSTRAINT FK_PROJ FOREIGN KEY (P) REFERENCES S1.PROJ(P)",
        "INSERT INTO S1.DEPT VALUES (10, 1)", "INSERT INTO S1.EMP VALUES (2, 10, NULL)",
        "INSERT INTO S1.EMP VALUES (1, 10, 2)", "INSERT INTO S1.PROJ VALUES (7, 10)",
        "INSERT INTO S1.ASSIGN VALUES (1, 7)",
        "ALTER TABLE S1.DEPT ADD CONSTRAINT FK_MANAGER FOREIGN KEY (MANAGER) REFERENCES S1.EMP(ID)"},
       {"CREATE TABLE S1.DEPT", "CREATE TABLE S1.EMP",
        "    CONSTRAINT FK_DEPT FOREIGN KEY(DEPT_NO) REFERENCES S1.DEPT(DEPT_NO)",
        "INSERT INTO S1.EMP", "ALTER TABLE S1.DEPT ADD",
        "    CONSTRAINT FK_MANAGER FOREIGN KEY(MANAGER) REFERENCES S1.EMP(ID)", "ALTER TABLE S1.EMP ADD",
        "    CONSTRAINT FK_BOSS FOREIGN KEY(BOSS) REFERENCES S1.EMP(ID)", "CREATE TABLE S1.PROJ",
        "CREATE TABLE S1.ASSIGN"}},
      {"quoted lower-case tables with indexes, a key between them, a sequence, a trigger and grants",
       {"CREATE TABLE S1.\"user\" (\"name\" CHAR(8) NOT NULL, PRIMARY KEY(\"name\")) ON DBSPACE1",
        "CREATE TABLE S1.\"orders\" (\"id\" INTEGER NOT NULL, \"user\" CHAR(8), PRIMARY KEY(\"id\"), CONSTRAINT "
        "\"fk_user\" FOREIGN KEY (\"user\") REFERENCES S1.\"user\"(\"name\")) ON DBSPACE1",
        "CREATE INDEX S1.\"orders\".\"ix_user\" KEY(\"user\") ON DBSPACE1",
        "CREATE INDEX S1.\"user\".\"Ix Name\" KEY(\"name\") ON DBSPACE1",
        "CREATE SEQUENCE S1.\"seq_orders\" START WITH 3",
        "CREATE TRIGGER S1.\"tr_orders\" BEFORE INSERT ON S1.\"orders\" REFERENCING NEW AS N FOR EACH ROW WHEN "
        "(N.\"id\" > 100)\r\nINSERT INTO S1.\"user\" VALUES ('z');",
        "GRANT SELECT ON TABLE S1.\"orders\" TO U2", "GRANT INSERT ON TABLE S1.\"user\" TO ROLE R1",
        "GRANT SELECT ON SEQUENCE S1.\"seq_orders\" TO U2", "INSERT INTO S1.\"user\" VALUES ('ann')",
        "INSERT INTO S1.\"orders\" VALUES (1, 'ann')"},
       {"CREATE SEQUENCE S1.\"seq_orders\"", "CREATE TABLE S1.\"user\"", "CREATE TABLE S1.\"orders\"",
        "CREATE TRIGGER S1.\"tr_orders\""}},
      {"unique keys over two and three columns in neither name nor column order",
       {"CREATE TABLE S1.HOSTS (ID INTEGER NOT NULL, USER_NAME CHAR(8), HOST CHAR(8), ZONE CHAR(4), PRIMARY "
        "KEY(ID), UNIQUE(USER_NAME, HOST), UNIQUE(ZONE, HOST, USER_NAME)) ON DBSPACE1",
        "INSERT INTO S1.HOSTS VALUES (1, 'u', 'h', 'z')"},
       {"    UNIQUE(USER_NAME, HOST),", "    UNIQUE(\"ZONE\", HOST, USER_NAME)"}},
      {"two tables whose self-references share a name, each given in its CREATE TABLE, parents with larger keys",
       {"CREATE TABLE S1.NODE_A (ID INTEGER NOT NULL, UP INTEGER, PRIMARY KEY(ID), CONSTRAINT FK_PARENT FOREIGN KEY "
        "(UP) REFERENCES S1.NODE_A(ID)) ON DBSPACE1",
        "CREATE TABLE S1.NODE_B (ID INTEGER NOT NULL, UP INTEGER, PRIMARY KEY(ID), CONSTRAINT FK_PARENT FOREIGN KEY "
        "(UP) REFERENCES S1.NODE_B(ID)) ON DBSPACE1",
        "INSERT INTO S1.NODE_A VALUES (9, NULL)", "INSERT INTO S1.NODE_A VALUES (1, 9)",
        "INSERT INTO S1.NODE_B VALUES (8, NULL)", "INSERT INTO S1.NODE_B VALUES (2, 8)"},
       {"CREATE TABLE S1.NODE_B", "INSERT INTO S1.NODE_B", "ALTER TABLE S1.NODE_B ADD",
        "    CONSTRAINT FK_PARENT FOREIGN KEY(UP) REFERENCES S1.NODE_B(ID)"}},
  };
  TfrmObject* window = Prepared("ORVTEST");
  for (const Case& c : cases) Make(*window, {{c.what, c.statements}});
  const std::string script = Export(*window);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t at = 0;
    for (const std::string& line : c.inOrder) {
      const size_t found = script.find("\n" + line, at);
      EXPECT_NE(found, std::string::npos) << line << "\n" << script;
      if (found != std::string::npos) at = found + 1;
    }
  }
  odbc.CreateStandin("ADMIN", "secret", "ORVTEST2");
  TfrmObject* fresh = Prepared("ORVTEST2");
  EXPECT_EQ(RunBack(*fresh, script), Lines{}) << script;
  ExpectSame(Catalogue(*window), Catalogue(*fresh));
  ExpectSame(Rows(*window), Rows(*fresh));
}

// Column names as long as the name field of the CREATE text and longer, in
// keys, a foreign key and an index: each is written apart from its type,
// and every table, row and key runs back.
TEST_F(SchemaExportTest, ColumnNamesPastTheNameFieldRunBackEqual) {
  struct Case {
    size_t length;
    const char* type;
  };
  const Case cases[] = {{30, "CHAR(10)"}, {31, "DECIMAL(19,0)"}, {32, "DECIMAL(19,0)"}, {36, "INTEGER"}};
  const auto name = [](size_t length) {
    const std::string stem = "CONTACTGROUP_ID";
    return stem + std::string(length - stem.size(), 'X');
  };
  std::string columns;
  for (const Case& c : cases) columns += name(c.length) + " " + c.type + (c.length == 31 ? " NOT NULL, " : ", ");
  const std::string key = name(31), other = name(32), last = name(36);
  TfrmObject* window = Prepared("ORVTEST");
  Make(*window,
       {{"a group table keyed by a 31-character column, a member table keyed by 32 and referencing it, an index "
         "on a 36-character column (the server's longest name), rows",
         {"CREATE TABLE S1.CONTACTGROUP (" + columns + "PRIMARY KEY(" + key + ")) ON DBSPACE1",
          "CREATE TABLE S1.CONTACT (" + other + " DECIMAL(19,0) NOT NULL, " + key + " DECIMAL(19,0), PRIMARY KEY(" +
              other + "), FOREIGN KEY (" + key + ") REFERENCES S1.CONTACTGROUP(" + key + ")) ON DBSPACE1",
          "CREATE INDEX S1.CONTACTGROUP.IX_LONG KEY(" + last + ") ON DBSPACE1",
          "INSERT INTO S1.CONTACTGROUP VALUES ('g', 1, 2, 3)", "INSERT INTO S1.CONTACTGROUP VALUES (NULL, 7, NULL, 4)",
          "INSERT INTO S1.CONTACT VALUES (10, 1)", "INSERT INTO S1.CONTACT VALUES (11, 7)"}}});
  const std::string script = Export(*window);
  for (const Case& c : cases) {
    const std::regex apart("\n    " + name(c.length) + " +" + std::regex_replace(c.type, std::regex("[()]"), "\\$&"));
    EXPECT_TRUE(std::regex_search(script, apart)) << c.length << "\n" << script;
  }
  odbc.CreateStandin("ADMIN", "secret", "ORVTEST2");
  TfrmObject* fresh = Prepared("ORVTEST2");
  EXPECT_EQ(RunBack(*fresh, script), Lines{}) << script;
  ExpectSame(Catalogue(*window), Catalogue(*fresh));
  ExpectSame(Rows(*window), Rows(*fresh));
  EXPECT_EQ(Rows(*fresh).size(), 4u);
}

}  // namespace
}  // namespace testing_objedit
