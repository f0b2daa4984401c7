// A table rebuilt through its editor on the stand-in keeps everything that
// hangs on it: rows of every kind, storage, index, table and column
// comments, grants to a user, a role and a user named like the schema, a
// view with a column list and comments, a view over that view with grants
// of their own, and a trigger. Each statement of the rebuild failing once
// or every time leaves the rows in the table and names exactly what could
// not be made back, and where its definition was saved.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <map>
#include <regex>

#include "app/fobjddl.h"
#include "objedit/core/ftablecompile.h"
#include "objedit/ftable.h"
#include "objedit/ftablecompile.h"
#include "tests/objedit/tablerebuild_fixture.h"
#include "ui/ovgrid.h"

namespace testing_objedit {
namespace {

constexpr char kAbandonQuestion[] = "処理を中断しますか？";
constexpr char kRebuildAbandonQuestion[] =
    "処理を中断しますか？\r\n"
    "はい: 実行中の段階を取り消します。退避テーブルを作る段階ならテーブルは元のままです。その後の段階なら、テーブルを"
    "再作成前の定義で作り直し、退避テーブルのデータ、オブジェクトと権限を戻します。\r\n"
    "いいえ: この画面に戻ります。答えるまで、この段階はテーブルを占有し、別のプログラムの更新は待たされます。";

// A way back's message without the server's reasons after its items.
std::string WithoutReasons(const std::string& message) {
  static const std::string kSaved = "定義の保存先: ";
  std::string shown;
  size_t at = 0;
  while (at <= message.size()) {
    size_t end = message.find("\r\n", at);
    if (end == std::string::npos) end = message.size();
    std::string line = message.substr(at, end - at);
    if (!line.starts_with(kSaved) && line.find(": ") != std::string::npos) line.resize(line.find(": "));
    shown += (shown.empty() && at == 0 ? "" : "\r\n") + line;
    at = end + 2;
  }
  return shown;
}

// Each change that rebuilds the table, made through the grid: whatever
// hangs on the table comes back, and only the change differs.
TEST_F(TableRebuildTest, EveryRebuildKeepsRowsCommentsGrantsViewsAndTrigger) {
  AppOption.SaveBeforeSource = true;
  AppOption.SaveBeforeSrcDir = env.Path("before") + "/";
  TfrmObject* window = LogonWithEverything();
  // Scripts leave blank lines out; a trigger made again keeps those of its
  // text, in its literal too.
  ScriptOption.NullLine = true;
  window->ExecSQL("DROP TRIGGER S1.TR");
  window->ExecSQL("CREATE TRIGGER S1.TR BEFORE INSERT ON S1.T REFERENCING NEW AS N FOR EACH ROW WHEN (N.C2 > 100)\r\n"
                  "\r\nINSERT INTO S1.T VALUES ('Z', 0, 0, 'a\r\n\r\nb');");
  const TSchemaState before = Snapshot(*window);
  ASSERT_EQ(before.Rows.size(), 3u);
  ASSERT_EQ(before.ViewRows, (Lines{"A", "B", "C"}));
  ASSERT_EQ(before.Triggers.size(), 1u);
  struct Case {
    const char* what;
    std::function<void(TfrmTable&)> change;
    std::map<std::string, std::string> renamed;
    std::string column;  // the changed column as the catalogue then reads it
    Lines asked;         // the questions before the drop, each answered Yes
  };
  const std::vector<Case> cases{
      {"a moved column", [](TfrmTable& e) { MoveC3Up(e); }, {}, "C3 IN YES NULL", {}},
      {"a renamed column", [](TfrmTable& e) { e.grdColumn->SetEditText(kColName, RowOf(e, "C3"), "C9"); }, {{"C9", "C3"}},
       "C9 IN YES NULL", {}},
      {"a changed type", [](TfrmTable& e) { e.grdColumn->SetEditText(kColType, RowOf(e, "C9"), "SMALLINT"); }, {{"C9", "C3"}},
       "C9 SI YES NULL",
       {"次の列の型または長さを変更します: C9\r\n"
        "新しい型に変換できない値の行があると、再作成は行われず元の状態に戻ります。\r\n処理を続行しますか？"}},
      {"NOT NULL", [](TfrmTable& e) { e.grdColumn->SetEditText(kColNotNull, RowOf(e, "C2"), kChecked); },
       {{"C9", "C3"}}, "C2 IN NO 0", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfrmTable* editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    c.change(*editor);
    ASSERT_TRUE(editor->NeedsRebuild());
    env.Dialogs().messages.clear();
    for (size_t i = 0; i < c.asked.size(); ++i) env.Dialogs().QueueMessage(IDYES);
    Compile(*editor);
    for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
      if (!e.Error.empty()) ADD_FAILURE() << e.Statement << " -> " << e.Error;
    EXPECT_EQ(Boxes(), c.asked);
    EXPECT_EQ(Snapshot(*window, c.renamed), before);
    const Lines columns = State(*window).Columns;
    EXPECT_NE(std::find(columns.begin(), columns.end(), c.column), columns.end()) << ::testing::PrintToString(columns);
    EXPECT_FALSE(editor->Changed);
    editor->Discard();
    symfoware::ClearStatementJournal();
  }
  // Before each drop the table and all it takes were saved beside its history.
  const QDir folder(QString::fromStdString(env.Path("before") + "/S1/TABLE"));
  const QStringList saved = folder.entryList({"T_rebuild_*.SQL"}, QDir::Files, QDir::Name);
  ASSERT_EQ(saved.size(), static_cast<qsizetype>(cases.size()));
  QFile file(folder.filePath(saved.back()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string text = file.readAll().toStdString();
  for (const char* part : {"CREATE TABLE S1.T", "CREATE DSO D1", "CREATE DSO IX", "GRANT SELECT ON TABLE S1.T TO S1",
                           "GRANT SELECT ON TABLE S1.V TO U2", "GRANT SELECT ON TABLE S1.W TO ROLE R1",
                           "CREATE VIEW S1.V\r\n    (VK COMMENT 'キー',VN)\r\nCOMMENT 'ビューの注釈'",
                           "CREATE VIEW S1.W", "CREATE TRIGGER S1.TR"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
}

// A table whose CHECK and FOREIGN KEY constraints have names another table
// has too is rebuilt, its copy and the table made again under those names,
// with no statement refused; both tables keep theirs.
TEST_F(TableRebuildTest, NamedConstraintsComeBackUnderTheirNames) {
  TfrmObject* window = LogonWithTable();
  for (const char* sql :
       {"CREATE TABLE S1.P (K INTEGER NOT NULL, PRIMARY KEY(K)) ON DBSPACE1", "INSERT INTO S1.P VALUES (10)",
        "INSERT INTO S1.P VALUES (30)", "ALTER TABLE S1.T ADD CONSTRAINT CK_C2 CHECK (C2 >= 0)",
        "ALTER TABLE S1.T ADD CONSTRAINT FK_P FOREIGN KEY (C3) REFERENCES S1.P(K)",
        "CREATE TABLE S1.OTHER (K INTEGER, CONSTRAINT CK_C2 CHECK (K > 0), CONSTRAINT FK_P FOREIGN KEY (K) "
        "REFERENCES S1.P(K)) ON DBSPACE1"})
    window->ExecSQL(sql);
  const std::string names =
      "SELECT T.TABLE_NAME || ' ' || K.CONSTRAINT_NAME FROM RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT K JOIN "
      "RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = K.TABLE_CODE UNION SELECT T.TABLE_NAME || ' ' || "
      "R.CONSTRAINT_NAME FROM RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT R JOIN RDBII_SYSTEM.RDBII_TABLE T ON "
      "T.TABLE_CODE = R.TABLE_CODE ORDER BY 1";
  const Lines made = Column(*window, names);
  ASSERT_EQ(made, (Lines{"OTHER CK_C2", "OTHER FK_P", "T CK_C2", "T FK_P"}));
  symfoware::ClearStatementJournal();
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  MoveC3Up(*editor);
  ASSERT_TRUE(editor->NeedsRebuild());
  env.Dialogs().messages.clear();
  Compile(*editor);
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
    if (!e.Error.empty()) ADD_FAILURE() << e.Statement << " -> " << e.Error;
  EXPECT_EQ(Boxes(), Lines{});
  EXPECT_FALSE(editor->Changed);
  EXPECT_EQ(Column(*window, names), made);
  EXPECT_EQ(Column(*window, "SELECT C1 || ':' || COALESCE(CAST(C3 AS VARCHAR(20)), '') FROM S1.T ORDER BY C1"),
            (Lines{"A:10", "B:", "C:30"}));
  editor->Discard();
}

// Each statement of the rebuild failing once, then every time: the rows
// are in the table in every case; what fails again is named with the file
// its definition was saved in, and everything else is as before.
TEST_F(TableRebuildTest, EveryFailingStatementLeavesTheRowsInTheTableAndNamesWhatIsMissing) {
  struct Case {
    const char* pattern;  // the statement that fails
    const char* missing;  // what a way back cannot make when it fails every time
  };
  const std::vector<Case> cases{
      {"^CREATE TABLE S1\\.T_", ""},
      {"^INSERT INTO S1\\.T_", ""},
      {"^DROP TABLE S1\\.T CASCADE", ""},
      {"^CREATE TABLE S1\\.T\\s*\\(\\s*C1\\s+CHAR\\(4\\) NOT NULL,\\s*C3", ""},
      {"^DROP DSI S1\\.T ", "CREATE DSO D1"},
      {"^CREATE DSO D1", "CREATE DSO D1"},
      {"^CREATE DSI D1A", "CREATE DSO D1"},
      {"^CREATE DSO IX", "CREATE DSO IX"},
      {"^GRANT SELECT ON TABLE S1\\.T TO U2", "GRANT SELECT ON TABLE S1.T TO U2 WITH GRANT OPTION"},
      {"^GRANT SELECT ON TABLE S1\\.T TO S1", "GRANT SELECT ON TABLE S1.T TO S1"},
      {"^GRANT INSERT ON TABLE S1\\.T TO ROLE", "GRANT INSERT ON TABLE S1.T TO ROLE R1"},
      // The edit's restore (C3 moved up), not the way back's own.
      {"^INSERT INTO S1\\.T\\r?\\n\\s*\\(", ""},
      {"^CREATE VIEW S1\\.V", "CREATE VIEW S1.V\r\nGRANT SELECT ON TABLE S1.V TO U2\r\nCREATE VIEW S1.W\r\n"
                              "GRANT SELECT ON TABLE S1.W TO ROLE R1"},
      {"^GRANT SELECT ON TABLE S1\\.V", "GRANT SELECT ON TABLE S1.V TO U2"},
      {"^CREATE VIEW S1\\.W", "CREATE VIEW S1.W\r\nGRANT SELECT ON TABLE S1.W TO ROLE R1"},
      {"^CREATE TRIGGER", "CREATE TRIGGER S1.TR"},
  };
  TfrmObject* window = LogonWithEverything();
  for (const Case& c : cases)
    for (const bool always : {false, true}) {
      SCOPED_TRACE(std::string(c.pattern) + (always ? " every time" : " once"));
      env.Dialogs().messages.clear();
      const TSchemaState before = Snapshot(*window);
      const Lines columns = State(*window).Columns;
      TfrmTable* editor = Open(*window);
      ASSERT_NE(editor, nullptr);
      MoveC3Up(*editor);
      env.Dialogs().messages.clear();
      symfoware::FailStatementsMatching(c.pattern, "JYP9999E injected", always ? 0 : 1);
      Compile(*editor);
      symfoware::ClearStatementFailures();
      const TSchemaState after = Snapshot(*window);
      EXPECT_EQ(after.Rows, before.Rows);
      const std::string missing = always ? c.missing : "";
      // The copy goes only once everything is back; else it stays, named.
      EXPECT_EQ(after.Copies.size(), missing.empty() ? 0u : 1u);
      // The execution window's own question as a stopped stage is closed
      // aside; it says what each answer leaves of the table.
      Lines boxes = Boxes();
      for (const std::string& box : boxes) {
        if (box.starts_with(kAbandonQuestion)) {
          EXPECT_EQ(box, kRebuildAbandonQuestion);
        }
      }
      std::erase_if(boxes, [](const std::string& box) { return box.starts_with(kAbandonQuestion); });
      if (missing.empty()) {
        EXPECT_EQ(after, before);
        EXPECT_EQ(State(*window).Columns, columns);
        // A way back names what it made back; a failure before the drop says nothing more.
        if (!boxes.empty()) {
          ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
          EXPECT_EQ(boxes[0].rfind(kWentBack, 0), 0u) << boxes[0];
          EXPECT_NE(boxes[0].find("データ: 3 件"), std::string::npos) << boxes[0];
        }
      } else {
        ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
        const std::string head = std::string("次のものは元に戻せませんでした。\r\n") + missing + "\r\n定義の保存先: ";
        // The first item that failed carries the server's reason; what
        // could not run without it is named bare.
        const std::string first = missing.substr(0, missing.find('\r'));
        EXPECT_NE(boxes[0].find(first + ": JYP9999E injected\r\n"), std::string::npos) << boxes[0];
        const std::string shown = WithoutReasons(boxes[0]);
        EXPECT_EQ(shown.substr(0, head.size()), head);
        // The file named holds the definition of what is missing.
        const std::string rest = shown.substr(std::min(head.size(), shown.size()));
        QFile saved(QString::fromStdString(rest.substr(0, rest.find('\r'))));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const std::string text = saved.readAll().toStdString();
        for (const std::string& item : {std::string(missing.substr(0, missing.find('\r')))})
          EXPECT_NE(text.find(item), std::string::npos) << item;
      }
      editor->SetChanged(false);
      editor->Discard();
      if (!missing.empty() && !after.Copies.empty()) {
        EXPECT_NE(boxes.back().find("退避テーブル S1." + after.Copies[0] + " と再作成の記録は"), std::string::npos);
        window->ExecSQL("DROP TABLE S1." + after.Copies[0]);
      }
      for (const std::string& kept : after.Definitions) window->ExecSQL("DROP TABLE S1." + kept);
      for (const std::string& record : FindRebuildRecords({WorkFolder()})) RemoveRebuildRecord(record);
      // A fresh table for the next case.
      window->ExecSQL("DROP TABLE S1.T CASCADE");
      MakeTable(*window);
      AddEverything(*window);
    }
}

}  // namespace
}  // namespace testing_objedit

namespace testing_objedit {
namespace {

// Grid input the server would refuse is found before anything runs: the
// message, the cursor on the cell, nothing run and the edit kept.
TEST_F(TableRebuildTest, GridInputTheServerRefusesRunsNothing) {
  AppOption.DefaultAutoQuote = false;
  TfrmObject* window = LogonWithTable();
  const TTableState before = State(*window);
  struct Case {
    int col, row;
    const char* text;
    std::string message;
  };
  const std::vector<Case> cases{
      {kColName, 3, "C2", kColumnNameTwice},
      {kColName, 3, "C\"3", std::string(kColumnNameUnusable) + "\r\nC\"3 : U+0022 \""},
      {kColName, 3, "C3456789012345678901234567890123456789", kColumnNameTooLong},
      {kColDefault, 1, "abc", kColumnDefaultUnquoted},
      {kColSize, 1, "abc", kColumnSizeNotNumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TfrmTable* editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    // Typed into the cell's editor as a user does.
    TovStringGrid& grid = *editor->grdColumn;
    grid.setFocus();
    grid.FocusCell(c.col, c.row);
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    grid.InplaceEditor()->selectAll();
    QTest::keyClicks(grid.InplaceEditor(), QString::fromUtf8(c.text));
    env.Dialogs().messages.clear();
    editor->actCompile->trigger();
    EXPECT_EQ(Boxes(), Lines{c.message});
    EXPECT_EQ(Journal(), Lines{});
    EXPECT_EQ(State(*window), before);
    EXPECT_EQ(editor->grdColumn->Col(), c.col);
    EXPECT_EQ(editor->grdColumn->Row(), c.row);
    EXPECT_EQ(editor->grdColumn->Cells(c.col, c.row), c.text);
    editor->SetChanged(false);
    editor->Discard();
  }
}

// Storage not read as the window opened: it says so then, and refuses a
// rebuild that would give the table the default storage; a change that
// needs none still runs.
TEST_F(TableRebuildTest, AnUnreadStorageRefusesARebuildButNotAnAlter) {
  TfrmObject* window = LogonWithTable();
  const TTableState before = State(*window);
  setenv("SYMFOWARE_TOOL_FAIL", "rdbprt:error", 1);
  TfrmTable* editor = Open(*window);
  unsetenv("SYMFOWARE_TOOL_FAIL");
  ASSERT_NE(editor, nullptr);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), "定義情報を読み込めませんでした。");
  MoveC3Up(*editor);
  env.Dialogs().messages.clear();
  editor->actCompile->trigger();
  EXPECT_EQ(Boxes(), Lines{"領域情報を読み込めなかった為、テーブルを再作成できません。\r\n画面を開き直してから実行して下さい。"});
  EXPECT_EQ(Journal(), Lines{});
  EXPECT_EQ(State(*window), before);
  editor->SetChanged(false);
  editor->Discard();

  setenv("SYMFOWARE_TOOL_FAIL", "rdbprt:error", 1);
  editor = Open(*window);
  unsetenv("SYMFOWARE_TOOL_FAIL");
  ASSERT_NE(editor, nullptr);
  editor->grdColumn->SetEditText(kColComment, 2, "件数");
  env.Dialogs().messages.clear();
  Compile(*editor);
  EXPECT_EQ(Journal(), Lines{"ALTER TABLE S1.T MODIFY C2 COMMENT '件数'"});
  EXPECT_EQ(State(*window), before);
}

// With the storage statements kept out of the source page the rebuild
// still takes the table's own storage, from the definition page and from
// the source page.
TEST_F(TableRebuildTest, TheTablesStorageIsKeptWhateverTheSourcePageShows) {
  AppOption.ShowStorageSource = false;
  TfrmObject* window = LogonWithTable();
  const TTableState before = State(*window);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  MoveC3Up(*editor);
  Compile(*editor);
  EXPECT_EQ(Boxes(), Lines{});
  EXPECT_EQ(State(*window).Storage, before.Storage);
  EXPECT_EQ(State(*window).Rows, before.Rows);
  editor->Discard();

  const TOpenArgs source{"S1", "T", kTableKind, 1, 0, ""};
  editor = qobject_cast<TfrmTable*>(TovObjectEditor::CreateEditor<TfrmTable>(*window, source));
  ASSERT_NE(editor, nullptr);
  env.Dialogs().QueueMessage(IDYES);  // the rows go to the copy
  Compile(*editor);
  EXPECT_EQ(State(*window).Storage, before.Storage);
  for (const std::string& copy : State(*window).Copies) window->ExecSQL("DROP TABLE S1." + copy);
}

}  // namespace
}  // namespace testing_objedit

namespace testing_objedit {
namespace {

// The other tables' foreign keys to the table go with its DROP ... CASCADE;
// the rebuild adds each again once the table stands with its rows, so they
// hold as before: named as before, with their rules, from the table's
// schema and another. A key the new definition cannot carry stops the
// rebuild, which goes back to the table, its rows and the keys as before.
TEST_F(TableRebuildTest, ARebuildKeepsTheOtherTablesKeysToTheTable) {
  TfrmObject* window = LogonWithTable();
  for (const char* sql : {"CREATE SCHEMA S2",
                          "CREATE TABLE S1.CH (K CHAR(4) CONSTRAINT FK_CH REFERENCES S1.T ON DELETE CASCADE)",
                          "CREATE TABLE S2.CH (K CHAR(4), N INTEGER, FOREIGN KEY (K) REFERENCES S1.T (C1))",
                          "INSERT INTO S1.CH VALUES ('A')", "INSERT INTO S2.CH VALUES ('B', 1)"})
    window->ExecSQL(sql);
  const std::string keys =
      "SELECT T.SCHEMA_NAME || '.' || T.TABLE_NAME || ' ' || R.CONSTRAINT_NAME || ' ' || R.REF_COLUMN_NAME || ' ' || "
      "R.DELETE_RULE FROM RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT R, "
      "RDBII_SYSTEM.RDBII_TABLE T WHERE T.TABLE_CODE = R.TABLE_CODE AND R.REF_TABLE_NAME = 'T' ORDER BY 1";
  const Lines before = Column(*window, keys);
  ASSERT_EQ(before, (Lines{"S1.CH FK_CH C1 CASCADE", "S2.CH  C1 "}));
  const auto failure = [&](const std::string& sql) {
    try {
      window->ExecSQL(sql);
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  struct Case {
    const char* what;
    std::function<void(TfrmTable&)> change;
    bool built;  // false: the rebuild went back
  };
  const std::vector<Case> cases{
      {"a moved column", [](TfrmTable& e) { MoveC3Up(e); }, true},
      {"a renamed column", [](TfrmTable& e) { e.grdColumn->SetEditText(kColName, RowOf(e, "C2"), "C8"); }, true},
      {"the key renamed", [](TfrmTable& e) { e.grdColumn->SetEditText(kColName, RowOf(e, "C1"), "K1"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfrmTable* editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    c.change(*editor);
    ASSERT_TRUE(editor->NeedsRebuild());
    env.Dialogs().messages.clear();
    const Lines previewed = Compile(*editor);
    EXPECT_NE(std::find(previewed.begin(), previewed.end(), "ALTER TABLE S2.CH ADD"), previewed.end())
        << ::testing::PrintToString(previewed);
    EXPECT_EQ(Column(*window, keys), before);
    EXPECT_EQ(Column(*window, "SELECT C1 FROM S1.T ORDER BY 1"), (Lines{"A", "B", "C"}));
    EXPECT_EQ(Boxes().empty(), c.built) << ::testing::PrintToString(Boxes());
    EXPECT_NE(failure("INSERT INTO S2.CH VALUES ('X', 2)").find("JYP5020E"), std::string::npos);
    EXPECT_NE(failure("INSERT INTO S1.CH VALUES ('X')").find("JYP5020E"), std::string::npos);
    editor->Discard();
  }
  window->ExecSQL("DELETE FROM S1.T WHERE C1 = 'A'");
  EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM S1.CH"), Lines{"0"}) << "ON DELETE CASCADE holds";
}

// Another program adds a foreign key to the table while the rebuild's
// preview is shown, on a child table with a key already and on one with
// none: the rebuild, confirmed, finds it under its lock, drops nothing and
// says why; the key stays and holds.
TEST_F(TableRebuildTest, AKeyAddedToAChildDuringThePreviewStopsTheRebuild) {
  TfrmObject* window = LogonWithTable();
  for (const char* sql : {"CREATE TABLE S1.CH (K CHAR(4) CONSTRAINT FK_CH REFERENCES S1.T, L CHAR(4))",
                          "CREATE TABLE S1.CI (K CHAR(4))"})
    window->ExecSQL(sql);
  auto* other = new TfrmObject(main.get(), "secret", "ADMIN", "ORVTEST");
  struct Case {
    const char* child;
    const char* key;
  };
  for (const Case& c : {Case{"S1.CH", "L"}, Case{"S1.CI", "K"}}) {
    SCOPED_TRACE(c.child);
    TfrmTable* editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    MoveC3Up(*editor);
    ASSERT_TRUE(editor->NeedsRebuild());
    AppOption.ShowDDL = true;
    AppOption.CloseDDL = true;
    const std::string added = std::string("ALTER TABLE ") + c.child + " ADD CONSTRAINT FK_NEW_" + c.key +
                              " FOREIGN KEY(" + c.key + ") REFERENCES S1.T(C1)";
    testing_support::WhenShown<TfrmDDLPreview>([&](TfrmDDLPreview& preview) {
      other->ExecSQL(added);
      other->ExecSQL("COMMIT");
      preview.btnOK->click();
    });
    env.Dialogs().messages.clear();
    symfoware::ClearStatementJournal();
    editor->actCompile->trigger();
    QCoreApplication::processEvents();
    const Lines boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(boxes[0].rfind(Format(kDefinitionChanged, {std::string("S1.T")}), 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("このテーブルを参照する他のテーブルの外部キーが変わっています。"), std::string::npos)
        << boxes[0];
    for (const std::string& statement : Journal())
      EXPECT_EQ(statement.find("DROP TABLE"), std::string::npos) << statement;
    EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM S1.T"), Lines{"3"});
    EXPECT_EQ(Column(*window, std::string("SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE ") + kCopyPattern),
              Lines{"0"});
    try {
      window->ExecSQL(std::string("INSERT INTO ") + c.child + " (" + c.key + ") VALUES ('X')");
      ADD_FAILURE() << "the new key does not hold";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("JYP5020E"), std::string::npos) << e.what();
    }
    editor->Discard();
  }
}

// A table whose name is lower case opens from the object list and is
// rebuilt under its own name; its copy is a valid quoted name.
TEST_F(TableRebuildTest, ALowerCaseTableOpensFromTheListAndIsRebuilt) {
  TfrmObject* window = Logon();
  window->ExecSQL("CREATE TABLE S1.\"tx\" (C1 CHAR(4) NOT NULL, C2 INTEGER, C3 INTEGER, PRIMARY KEY(C1))");
  window->ExecSQL("INSERT INTO S1.\"tx\" VALUES ('A', 1, 2)");
  auto* editor = qobject_cast<TfrmTable*>(CreateObjectEditor(*window, kTableKind, "S1", "tx", 0, 0));
  ASSERT_NE(editor, nullptr) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(editor->ObjectName(), "tx");
  EXPECT_EQ(editor->grdColumn->Cells(kColName, 3), "C3");
  MoveC3Up(*editor);
  Compile(*editor);
  EXPECT_EQ(Boxes(), Lines{});
  EXPECT_EQ(Column(*window, "SELECT C1 || CAST(C2 AS VARCHAR(20)) || CAST(C3 AS VARCHAR(20)) FROM S1.\"tx\""),
            Lines{"A12"});
  EXPECT_EQ(Column(*window, "SELECT COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN C, RDBII_SYSTEM.RDBII_TABLE T WHERE "
                            "T.TABLE_NAME = 'tx' AND C.TABLE_CODE = T.TABLE_CODE ORDER BY C.ORDINAL_POSITION"),
            (Lines{"C1", "C3", "C2"}));
  EXPECT_EQ(Column(*window, "SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME LIKE 'tx_%'"), Lines{});
}

// Column names as long as the CREATE text's name field and longer, the key
// among them: every rebuild compiles, each name apart from its type, and
// keeps the rows and the key.
TEST_F(TableRebuildTest, ColumnNamesPastTheNameFieldAreRebuiltWithTheirRows) {
  const std::string key = "CONTACT_GROUP_IDENTIFIER_NUMBER";          // 31
  const std::string owner = "CONTACT_GROUP_IDENTIFIER_NUMBERS";       // 32
  const std::string longest = "CONTACT_GROUP_IDENTIFIER_NUMBER_OWN";  // 35
  const std::string note = "CONTACT_GROUP_NOTE";
  TfrmObject* window = Logon();
  for (const std::string& sql :
       Lines{"CREATE TABLE S1.T (" + key + " DECIMAL(19,0) NOT NULL, " + owner + " DECIMAL(19,0), " + longest +
                 " CHAR(4), " + note + " INTEGER, PRIMARY KEY(" + key + ")) ON DBSPACE1",
             "INSERT INTO S1.T VALUES (1, 10, 'a', 5)", "INSERT INTO S1.T VALUES (2, NULL, 'b', NULL)"})
    window->ExecSQL(sql);
  const std::string rows = "SELECT CAST(" + key + " AS VARCHAR(20)) || '|' || COALESCE(CAST(" + owner +
                           " AS VARCHAR(20)), '-') || '|' || " + longest + " FROM S1.T ORDER BY 1";
  const Lines before = Column(*window, rows);
  ASSERT_EQ(before.size(), 2u);
  const std::string keyColumns = "SELECT TRIM(C.COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_CONSTRAINT K, "
                                 "RDBII_SYSTEM.RDBII_COLUMN_USAGE U, RDBII_SYSTEM.RDBII_COLUMN C WHERE "
                                 "K.CONSTRAINT_TYPE = 'PK' AND U.OBJECT_CODE = K.CONSTRAINT_CODE AND C.TABLE_CODE = "
                                 "K.TABLE_CODE AND C.COLUMN_CODE = U.COLUMN_CODE";
  struct Case {
    const char* what;
    std::function<void(TfrmTable&)> change;
  };
  const std::vector<Case> cases{
      {"the last column moved up", [](TfrmTable& e) {
         e.grdColumn->FocusCell(kColName, 4);
         e.actColUp->trigger();
       }},
      {"a long column renamed", [&](TfrmTable& e) { e.grdColumn->SetEditText(kColName, RowOf(e, note), note + "S"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfrmTable* editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    c.change(*editor);
    ASSERT_TRUE(editor->NeedsRebuild());
    env.Dialogs().messages.clear();
    const Lines previewed = Compile(*editor);
    for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
      if (!e.Error.empty()) ADD_FAILURE() << e.Statement << " -> " << e.Error;
    EXPECT_EQ(Boxes(), Lines{});
    for (const std::string& name : {key, owner, longest})
      EXPECT_NE(std::find_if(previewed.begin(), previewed.end(),
                             [&](const std::string& line) { return line.starts_with("    " + name + " "); }),
                previewed.end())
          << name << "\n" << ::testing::PrintToString(previewed);
    EXPECT_EQ(Column(*window, rows), before);
    EXPECT_EQ(Column(*window, keyColumns), Lines{key});
    EXPECT_FALSE(editor->Changed);
    editor->Discard();
    symfoware::ClearStatementJournal();
  }
}

}  // namespace
}  // namespace testing_objedit

namespace testing_objedit {
namespace {

// A column given a type its values are not of (a date's a character
// string's, a number's a date's) takes no rows back: their return is
// refused naming the column, and the table goes back to its definition
// with its rows. A number's column made a character string's takes them
// back as text.
TEST_F(TableRebuildTest, ARetypedColumnTakesBackOnlyValuesOfItsNewType) {
  TfrmObject* window = LogonWithTable();
  window->ExecSQL("ALTER TABLE S1.T\r\nADD(DT DATE)");
  window->ExecSQL("UPDATE S1.T SET DT = DATE '2024-01-31' WHERE C1 = 'A'");
  const std::string dated = "SELECT C1 FROM S1.T WHERE DT = DATE '2024-01-31'";
  struct Case {
    const char* column;
    const char* type;
    const char* size;
    bool refused;
  };
  const Case cases[] = {
      {"DT", "VARCHAR", "20", true},
      {"C3", "DATE", "", true},
      {"C2", "VARCHAR", "10", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " made " + c.type);
    const TTableState before = State(*window);
    TfrmTable* editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    const int row = RowOf(*editor, c.column);
    ASSERT_GT(row, 0);
    editor->grdColumn->SetEditText(kColType, row, c.type);
    editor->grdColumn->SetEditText(kColSize, row, c.size);
    env.Dialogs().messages.clear();
    env.Dialogs().QueueMessage(IDYES);
    symfoware::ClearStatementJournal();
    Compile(*editor);
    Lines failures;
    for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
      if (!e.Error.empty()) failures.push_back(e.Error);
    const Lines boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].rfind(std::string("次の列の型または長さを変更します: ") + c.column, 0), 0u) << boxes[0];
    EXPECT_EQ(Column(*window, dated), Lines{"A"});
    if (c.refused) {
      EXPECT_EQ(State(*window), before);
      ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(failures);
      EXPECT_TRUE(failures[0].ends_with(std::string("JYP5017E 列のデータ型に変換できない値は格納できません: T.") +
                                        c.column))
          << failures[0];
      EXPECT_EQ(boxes.back().rfind(kWentBack, 0), 0u) << boxes.back();
      EXPECT_NE(boxes.back().find("データ: 3 件"), std::string::npos) << boxes.back();
    } else {
      EXPECT_EQ(failures, Lines{});
      EXPECT_EQ(State(*window).Rows, before.Rows);
      EXPECT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    }
    editor->SetChanged(false);
    editor->Discard();
  }
}

}  // namespace
}  // namespace testing_objedit
