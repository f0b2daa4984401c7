// A table's script written from the catalogue without a window: byte for
// byte the text the table editor's window writes for the same table and
// options, over tables of every feature the CREATE text carries, on a
// local connection whose storage comes from the definition report.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/core/fobjcmdcore.h"
#include "app/core/ovatexit.h"
#include "app/fobjddl.h"
#include "objedit/core/findexcore.h"
#include "objedit/ftable.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "tests/objedit/objedit_fixture.h"
#include "tests/standin/tools_sample.h"
#include "ui/ovstdctl.h"

namespace testing_objedit {
namespace {

// The tables, each with what it shows: keys, unique constraints, defaults,
// NOT NULL, comments, indexes, quoted and Japanese names, storage.
const Lines kScriptTables{
    "CREATE TABLE S1.T (C1 CHAR(4) NOT NULL, C2 INTEGER DEFAULT 0 COMMENT '件数', C3 NUMERIC(7,2), "
    "PRIMARY KEY(C1), UNIQUE(C2, C3)) COMMENT '表' ON DBSPACE1",
    "DROP DSI T CASCADE",
    "DROP DSO T CASCADE",
    "CREATE DSO D1 FROM S1.T TYPE SEQUENTIAL(PAGESIZE(4))",
    "CREATE DSI D1A DSO D1 ALLOCATE DATA ON DBSPACE2 SIZE 1M",
    "CREATE INDEX S1.T.IX KEY(C2) ON DBSPACE1",
    "CREATE TABLE S1.\"low er\" (\"a b\" CHAR VARYING(10) DEFAULT 'x y' NOT NULL, \"Cd\" SMALLINT NOT NULL, "
    "e DATE, PRIMARY KEY(\"Cd\", \"a b\")) COMMENT 'it''s quoted' ON DBSPACE1",
    "CREATE TABLE S1.受注 (番号 INTEGER NOT NULL COMMENT '受注番号', 品名 NCHAR VARYING(20) DEFAULT '未定', "
    "金額 DECIMAL(9,2) DEFAULT 0 NOT NULL, 日付 DATE, PRIMARY KEY(番号)) COMMENT '受注の表' ON DBSPACE1",
    "CREATE INDEX S1.受注.受注索引 KEY(品名, 日付) ON DBSPACE1",
    "CREATE TABLE S1.TYPES (A SMALLINT, B REAL, C DOUBLE PRECISION, D TIMESTAMP, E TIME, F NCHAR(3), G FLOAT(10), "
    "H INTERVAL DAY(2) TO SECOND, UNIQUE(A), UNIQUE(B, C)) ON DBSPACE1",
    "CREATE INDEX S1.TYPES.I1 KEY(D) ON DBSPACE1",
    "CREATE INDEX S1.TYPES.I2 KEY(E, A) ON DBSPACE1",
    "CREATE GLOBAL TEMPORARY TABLE S1.TP (A INTEGER NOT NULL COMMENT '一時', B CHAR(3), PRIMARY KEY(A)) "
    "ON COMMIT PRESERVE ROWS COMMENT '一時表' ON DBSPACE1 10,DBSPACE2 5",
    "CREATE GLOBAL TEMPORARY TABLE S1.TD (A INTEGER) ON COMMIT DELETE ROWS ON DBSPACE1 1",
};
const Lines kScriptTableNames{"T", "low er", "受注", "TYPES", "TP", "TD"};

class TableScriptTest : public ObjEditTest {
 protected:
  // The stand-in's tools report a table's storage into its script: the
  // next test of the process starts without them, as each test here does.
  ~TableScriptTest() override { setenv("PATH", savedPath_.c_str(), 1); }

  TfrmObject* LogonWithTables() {
    testing_tools::UseStandinTools();
    TfrmObject* window = Logon();
    testing_odbc::WriteCatalogue(*window, "INSERT INTO RDBII_SYSTEM.RDBII_OBJECT VALUES ('ORVTEST', '2', 'DBSPACE2')");
    for (const std::string& sql : kScriptTables) window->ExecSQL(sql);
    return window;
  }
  // The script as the editor's window writes it: loaded invisibly, then its
  // source lines. Its name box keeps the name's case, as the catalogue has it.
  static std::string WindowScript(TfrmObject& window, const std::string& name) {
    auto* form = new TfrmTable(window);
    form->txtName->SetCharCase(ecNormal);
    std::ostringstream out;
    TScriptArgs args;
    args.Schema = "S1";
    args.Name = name;
    try {
      form->WriteScript(args, out);
    } catch (...) {
      form->Discard();
      throw;
    }
    form->Discard();
    return out.str();
  }
  // The first values of a query's rows.
  static Lines Rows(TfrmObject& window, const std::string& sql) {
    Lines rows;
    for (TovSQLQuery& q = window.OpenSQL(sql); !q.Eof(); q.Next()) rows.push_back(q.AsString(size_t{0}));
    return rows;
  }
  static std::string Script(TfrmObject& window, const std::string& name, const std::string& newSchema = "",
                            const std::string& newName = "") {
    std::ostringstream out;
    GenerateDDL(window, kTableKind, "S1", name, out, newSchema, newName);
    return out.str();
  }

  const std::string savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
};

TEST_F(TableScriptTest, TheWriterWritesWhatTheWindowWrites) {
  TfrmObject* window = LogonWithTables();
  ASSERT_FALSE(window->IsRemote());
  struct Options {
    bool storage;
    int schema;
  };
  for (const Options options : {Options{false, kSchemaAlways}, Options{true, kSchemaAlways},
                                Options{false, kSchemaNever}, Options{true, kSchemaUnlessLoginUser}}) {
    ScriptOption.Storage = options.storage;
    ScriptOption.Schema = options.schema;
    for (const std::string& name : kScriptTableNames) {
      SCOPED_TRACE(name + (options.storage ? " with storage" : "") + ", schema option " +
                   std::to_string(options.schema));
      // The same text and the same messages (a report that fails says so).
      env.Dialogs().messages.clear();
      std::string expected;
      ASSERT_NO_THROW(expected = WindowScript(*window, name));
      ASSERT_NE(expected, "");
      const Lines windowBoxes = Boxes();
      env.Dialogs().messages.clear();
      EXPECT_EQ(Script(*window, name), expected);
      EXPECT_EQ(Boxes(), windowBoxes);
    }
  }
  // What the tables' scripts carry, so that the comparison above covers it.
  ScriptOption.Storage = true;
  ScriptOption.Schema = kSchemaAlways;
  const std::string all = Script(*window, "T") + Script(*window, "low er") + Script(*window, "受注") +
                          Script(*window, "TYPES") + Script(*window, "TP");
  for (const char* part : {"PRIMARY KEY(C1)", "UNIQUE(C2, C3)", "COMMENT '件数'", "COMMENT '表'", "CREATE DSO D1",
                           "ON DBSPACE2", "S1.\"low er\"", "DEFAULT 'x y' NOT NULL", "PRIMARY KEY(\"a b\",\"Cd\")",
                           "COMMENT 'it''s quoted'", "S1.受注", "COMMENT '受注番号'", "DEFAULT '未定'",
                           "UNIQUE(B, C)", "INTERVAL DAY(2) TO SECOND", "CREATE GLOBAL TEMPORARY TABLE S1.TP",
                           "ON COMMIT PRESERVE ROWS", "ON DBSPACE1 10,DBSPACE2 5"})
    EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
}

TEST_F(TableScriptTest, TargetNamesIndexesAndAMissingTable) {
  TfrmObject* window = LogonWithTables();
  ScriptOption.Storage = true;
  ScriptOption.Schema = kSchemaAlways;
  // Under target names every qualified name of the table is the target's.
  std::string renamed = WindowScript(*window, "T");
  for (size_t at = renamed.find("S1.T"); at != std::string::npos; at = renamed.find("S1.T", at))
    renamed.replace(at, 4, "S2.U");
  EXPECT_EQ(Script(*window, "T", "S2", "U"), renamed);
  // One target name alone changes nothing.
  EXPECT_EQ(Script(*window, "T", "", "U"), WindowScript(*window, "T"));

  // With the indexes, each index's own script follows the table's.
  const auto kindScript = [&](int kind, const std::string& name) {
    std::ostringstream out;
    GenerateDDL(*window, kind, "S1", name, out, "", "");
    return out.str();
  };
  const std::string table = Script(*window, "TYPES");
  ScriptOption.Index = true;
  const std::string indexes = kindScript(kIndexKind, "I1") + kindScript(kIndexKind, "I2");
  EXPECT_NE(indexes.find("I2"), std::string::npos) << indexes;
  EXPECT_EQ(kindScript(kTableKind, "TYPES"), table + indexes);
  ScriptOption.Index = false;

  // A name the catalogue has in lower case is read as it stands.
  ScriptOption.Storage = false;
  env.Dialogs().messages.clear();
  EXPECT_EQ(Script(*window, "low er").rfind("CREATE TABLE S1.\"low er\"\r\n(\r\n    \"a b\"", 0), 0u);
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());

  EXPECT_EQ(Script(*window, "NONE"), "");
  EXPECT_EQ(Boxes(), Lines{"定義情報を読み込めませんでした。"});
}

// The connection window's script output of a table with its rows, index,
// storage of its own and grants to a user and to a role, run on a fresh data
// source, makes the table again whole: what the catalogue there holds is
// what it held here, and the same output written there is the same text.
TEST_F(TableScriptTest, AnExportedTableRunsBackWholeOnAFreshDataSource) {
  const auto prepare = [&](TfrmObject& window) {
    symfoware::AddUser(window.Module().Connection.Session().Database(), "GUEST", "pw");
    window.ExecSQL("CREATE ROLE R1");
  };
  TfrmObject* window = LogonWithTables();
  prepare(*window);
  // The index with storage of its own, as the script writes every index.
  for (const char* sql : {"DROP DSO IX CASCADE", "CREATE DSO IX INDEX ON S1.T(C2) TYPE BTREE(PAGESIZE1(4), PAGESIZE2(4))",
                          "CREATE DSI IX INDEX DSO IX ALLOCATE BASE ON DBSPACE1 SIZE 256K ,INDEX ON DBSPACE1 SIZE 256K "
                          ",FORMAT EXPAND OFF",
                          "INSERT INTO S1.T VALUES ('A', 1, 1.5)", "INSERT INTO S1.T VALUES ('B''C', 2, NULL)",
                          "GRANT SELECT ON TABLE S1.T TO GUEST WITH GRANT OPTION",
                          "GRANT INSERT, UPDATE ON TABLE S1.T TO ROLE R1"})
    window->ExecSQL(sql);
  ScriptOption.OneScript = false;
  ScriptOption.SubDir = false;
  ScriptOption.Schema = kSchemaAlways;
  ScriptOption.Storage = true;
  ScriptOption.Index = true;
  ScriptOption.Insert = true;
  ScriptOption.InsertMode = 0;
  ScriptOption.Grant = true;
  ScriptOption.GrantMode = 0;
  const std::string folder = env.Path("out") + "/";
  SetScriptOutputDialog([&](TovConnectionWindow&, std::string& chosen, std::string&) {
    chosen = folder;
    return true;
  });
  const AtExit noDialog([] { SetScriptOutputDialog(nullptr); });
  // The table chosen in the connection window's list; its script read back.
  const auto exportTable = [&](TfrmObject& from) {
    from.BuildTree();
    QTreeWidgetItem* root = from.lstTree->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
      if (root->child(i)->text(0) == "S1")
        for (int k = 0; k < root->child(i)->childCount(); ++k)
          if (root->child(i)->child(k)->text(0) == "TABLE") from.lstTree->setCurrentItem(root->child(i)->child(k));
    from.FillObjectList(true);
    for (int i = 0; i < from.lstObject->topLevelItemCount(); ++i)
      from.lstObject->topLevelItem(i)->setSelected(from.lstObject->topLevelItem(i)->text(0) == "T");
    from.mnuObjectClick();
    env.Dialogs().messages.clear();
    from.Action("actScript")->trigger();
    EXPECT_EQ(Boxes(), Lines{"スクリプトが出力されました。"});
    std::ifstream file(folder + "T.SQL", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  const std::string script = exportTable(*window);
  for (const char* part : {"CREATE DSO D1", "CREATE DSI D1A", "INSERT INTO", "TO ROLE R1", "TO GUEST WITH GRANT"})
    EXPECT_NE(script.find(part), std::string::npos) << part << "\n" << script;

  odbc.CreateStandin("ADMIN", "secret", "ORVTEST2");
  auto* fresh = new TfrmObject(main.get(), "secret", "ADMIN", "ORVTEST2");
  fresh->ExecSQL("CREATE SCHEMA S1");
  testing_odbc::WriteCatalogue(*fresh, "INSERT INTO RDBII_SYSTEM.RDBII_OBJECT VALUES ('ORVTEST2', '2', 'DBSPACE2')");
  prepare(*fresh);
  symfoware::ClearStatementJournal();
  Lines lines;
  for (const QString& line : QString::fromStdString(script).split("\r\n")) lines.push_back(line.toStdString());
  EXPECT_NO_THROW(fresh->ExecScript(lines, false));
  for (const std::string& statement : Journal()) EXPECT_NE(statement.rfind("failed: ", 0), 0u) << statement;

  // The catalogue's own rows, without the codes a data source gives.
  const Lines facts{
      "SELECT C.COLUMN_NAME || ':' || C.DATA_TYPE || ':' || C.NULLABLE FROM RDBII_SYSTEM.RDBII_COLUMN C, "
      "RDBII_SYSTEM.RDBII_TABLE T WHERE C.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'T' ORDER BY C.COLUMN_CODE",
      "SELECT C1 || '/' || CAST(C2 AS VARCHAR(20)) || '/' || COALESCE(CAST(C3 AS VARCHAR(20)), '-') FROM S1.T "
      "ORDER BY C1",
      "SELECT I.INDEX_DSO_NAME FROM RDBII_SYSTEM.RDBII_INDEX I, RDBII_SYSTEM.RDBII_TABLE T WHERE "
      "I.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'T'",
      "SELECT DSO_NAME || ':' || NAME || ':' || TYPE FROM RDBII_SYSTEM.RDBII_DSI_STATUS WHERE TABLE_NAME = 'T' "
      "ORDER BY NAME",
      "SELECT GRANTEE || ':' || PRIVILEGE_TYPE || ':' || IS_GRANTABLE FROM RDBII_SYSTEM.RDBII_PRIVILEGES P, "
      "RDBII_SYSTEM.RDBII_TABLE T WHERE P.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'T' ORDER BY GRANTEE, "
      "PRIVILEGE_TYPE",
      "SELECT R.ROLE_NAME || ':' || P.PRIVILEGE_TYPE FROM RDBII_SYSTEM.RDBII_ROLE_PRIV P, RDBII_SYSTEM.RDBII_ROLE R "
      "WHERE P.ROLE_CODE = R.ROLE_CODE ORDER BY P.PRIVILEGE_TYPE",
  };
  for (const std::string& sql : facts) {
    SCOPED_TRACE(sql);
    const std::string original = Joined(Rows(*window, sql), " ");
    EXPECT_NE(original, "");
    EXPECT_EQ(Joined(Rows(*fresh, sql), " "), original);
  }
  EXPECT_EQ(exportTable(*fresh), script);
}

// A table's CHECK and FOREIGN KEY constraints (a reference into another
// schema among them) are written into its script: run on a fresh data
// source, the script gives the same constraint rows, and the table there
// refuses the row the original refuses.
TEST_F(TableScriptTest, ChecksAndForeignKeysRunBackOnAFreshDataSource) {
  const Lines parent{"CREATE SCHEMA S2",
                     "CREATE TABLE S2.P (A INTEGER NOT NULL, B CHAR(2) NOT NULL, PRIMARY KEY(A), UNIQUE(B))"};
  const std::string child =
      "CREATE TABLE S1.C (K INTEGER NOT NULL, QTY INTEGER CHECK (QTY >= 0), CODE CHAR(1), PA INTEGER REFERENCES "
      "S2.P, PB CHAR(2), PRIMARY KEY(K), CONSTRAINT CK_CODE CHECK (CODE IN ('A', 'B')\r\n  -- 'Q' is no code\r\n), "
      "CONSTRAINT FK_B FOREIGN KEY (PB) REFERENCES S2.P (B) ON DELETE CASCADE)";
  TfrmObject* window = Logon();
  for (const std::string& sql : parent) window->ExecSQL(sql);
  window->ExecSQL(child);
  ScriptOption.Schema = kSchemaAlways;
  const auto script = [](TfrmObject& from, const std::string& schema, const std::string& name) {
    std::ostringstream out;
    GenerateDDL(from, kTableKind, schema, name, out, "", "");
    Lines lines;
    for (const QString& line : QString::fromStdString(out.str()).split("\r\n")) lines.push_back(line.toStdString());
    return lines;
  };
  const Lines written = script(*window, "S1", "C");
  for (const char* line : {"    CHECK(QTY >= 0),", "    CONSTRAINT CK_CODE CHECK(CODE IN ('A', 'B')",
                           "    FOREIGN KEY(PA) REFERENCES S2.P(A),",
                           "    CONSTRAINT FK_B FOREIGN KEY(PB) REFERENCES S2.P(B) ON DELETE CASCADE"})
    EXPECT_NE(std::find(written.begin(), written.end(), line), written.end()) << line << "\n"
                                                                              << ::testing::PrintToString(written);

  odbc.CreateStandin("ADMIN", "secret", "ORVTEST2");
  auto* fresh = new TfrmObject(main.get(), "secret", "ADMIN", "ORVTEST2");
  fresh->ExecSQL("CREATE SCHEMA S1");
  fresh->ExecSQL(parent.front());
  symfoware::ClearStatementJournal();
  fresh->ExecScript(script(*window, "S2", "P"), false);
  fresh->ExecScript(written, false);
  for (const std::string& statement : Journal()) EXPECT_NE(statement.rfind("failed: ", 0), 0u) << statement;

  // The constraint rows without the codes a data source gives (nor their
  // order): its columns, and its check or its references; a key, having
  // neither, is not among them.
  const auto constraints = [](TfrmObject& on) {
    struct Found {
      std::string code, head, check;
      bool checks;
    };
    std::vector<Found> found;
    for (TovSQLQuery& q = on.OpenSQL(
             "SELECT CAST(K.CONSTRAINT_CODE AS VARCHAR(20)), T.SCHEMA_NAME || '.' || T.TABLE_NAME || ' ' || "
             "K.CONSTRAINT_TYPE || ' ' || COALESCE(CK.CONSTRAINT_NAME, R.CONSTRAINT_NAME, ''), CK.CHECK_CONDITION "
             "FROM RDBII_SYSTEM.RDBII_CONSTRAINT K JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = K.TABLE_CODE "
             "LEFT JOIN RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT CK ON CK.CONSTRAINT_CODE = K.CONSTRAINT_CODE LEFT JOIN "
             "(SELECT DISTINCT CONSTRAINT_CODE, CONSTRAINT_NAME FROM RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT) R ON "
             "R.CONSTRAINT_CODE = K.CONSTRAINT_CODE");
         !q.Eof(); q.Next())
      found.push_back({q.AsString(size_t{0}), q.AsString(size_t{1}), q.AsString(size_t{2}), !q.Value(size_t{2}).isNull()});
    Lines rows;
    for (const Found& f : found) {
      const Lines columns =
          Rows(on, "SELECT C.COLUMN_NAME || ':' || U.LIST_TYPE FROM RDBII_SYSTEM.RDBII_COLUMN_USAGE U, "
                   "RDBII_SYSTEM.RDBII_COLUMN C WHERE U.OBJECT_CODE = " + f.code + " AND C.TABLE_CODE = U.TABLE_CODE "
                   "AND C.COLUMN_CODE = U.COLUMN_CODE ORDER BY U.ORDINAL_POSITION");
      const Lines references =
          f.checks ? Lines{f.check}
                   : Rows(on, "SELECT REF_SCHEMA_NAME || '.' || REF_TABLE_NAME || '.' || REF_COLUMN_NAME || ' ' || "
                              "UPDATE_RULE || '/' || DELETE_RULE FROM RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT WHERE "
                              "CONSTRAINT_CODE = " + f.code);
      if (!columns.empty() && !references.empty())
        rows.push_back(f.head + " (" + Joined(columns, ",") + ") " + Joined(references, ","));
    }
    std::sort(rows.begin(), rows.end());
    return Joined(rows, " | ");
  };
  const std::string original = constraints(*window);
  EXPECT_NE(original.find("S1.C CK CK_CODE (CODE:C) CODE IN ('A', 'B')\r\n  -- 'Q' is no code"), std::string::npos)
      << original;
  EXPECT_NE(original.find("S1.C FK FK_B (PB:F) S2.P.B /CASCADE"), std::string::npos) << original;
  EXPECT_EQ(constraints(*fresh), original);
  EXPECT_EQ(script(*fresh, "S1", "C"), written);

  for (TfrmObject* on : {window, fresh}) {
    on->ExecSQL("INSERT INTO S1.C (K, QTY, CODE) VALUES (1, 5, 'A')");
    EXPECT_ANY_THROW(on->ExecSQL("INSERT INTO S1.C (K, QTY, CODE) VALUES (2, -5, 'Q')"));
    EXPECT_ANY_THROW(on->ExecSQL("INSERT INTO S1.C (K, QTY, CODE) VALUES (3, 5, 'Q')"));
    EXPECT_EQ(Value(*on, "SELECT COUNT(*) FROM S1.C"), "1");
  }
}

}  // namespace
}  // namespace testing_objedit
