// A table rebuild that the program, the tool or the server fails part-way
// loses nothing: killed after any statement of its stages or of its way
// back, the next logon names what is left and takes it back with the
// user's yes; a second stage whose commit fails goes back at once; a
// definition report cut short drops nothing or brings everything back; a
// full disk leaves the rows in the table or in the copy with its record.
#include <gtest/gtest.h>

#include "tests/objedit/tablerecover_fixture.h"

namespace testing_objedit {
namespace {

// Killed after each statement of both stages, and after each statement of
// a way back that a failing trigger started: every kill is found at the
// next logon and, after the user's yes, the table holds every row and
// every dependent and no copy is left.
TEST_F(TableRecoveryTest, ARebuildKilledAfterAnyStatementIsTakenBackAtTheNextLogon) {
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  const auto failTrigger = [] { symfoware::FailStatementsMatching("^CREATE TRIGGER", "JYP9999E injected", 1); };
  const TCompileRun whole = RunCompile(*window);
  window->ExecSQL("DROP TABLE S1.T CASCADE");
  MakeTable(*window);
  AddEverything(*window);
  const TCompileRun failing = RunCompile(*window, failTrigger);
  symfoware::ClearStatementFailures();
  ASSERT_EQ(Snapshot(*window), before);
  window->ExecSQL("DROP TABLE S1.T CASCADE");
  MakeTable(*window);
  AddEverything(*window);
  Disconnect(*window);
  const std::string saved = env.Path("saved");
  CopyFolder(Folder(), saved);
  // A kill after any statement of a transaction leaves what a kill after
  // its first does: the first stage's statements each, the second stage's
  // first and last, the copy's drop, and each statement of the way back.
  const Lines& rebuilt = whole.Statements;
  const auto second = std::find_if(rebuilt.begin(), rebuilt.end(), [](const std::string& s) { return s.starts_with("DROP DSI"); });
  ASSERT_NE(second, rebuilt.end());
  const size_t secondAt = static_cast<size_t>(second - rebuilt.begin()) + 1;
  ASSERT_GT(rebuilt.size(), secondAt + 2);
  std::vector<std::pair<size_t, bool>> kills;  // the statement, and whether the trigger fails
  for (size_t at = 1; at <= rebuilt.size(); ++at)
    if (at <= secondAt || at + 1 >= rebuilt.size()) kills.push_back({at, false});
  ASSERT_GT(failing.Statements.size(), failing.BeforeFailure + 10);
  for (size_t at = failing.BeforeFailure + 1; at <= failing.Statements.size(); ++at) kills.push_back({at, true});
  const TForkHelper children([&](int n) {
    const auto& [at, fails] = kills[static_cast<size_t>(n)];
    return CompileHere(Nth(at), fails ? std::function<void()>(failTrigger) : std::function<void()>());
  });
  ASSERT_TRUE(children.Ready());
  for (size_t n = 0; n < kills.size(); ++n) {
    const auto& [at, fails] = kills[n];
    const std::string what = (fails ? "way back, killed after " : "rebuild, killed after ") +
                             (fails ? failing : whole).Statements[at - 1];
    CopyFolder(saved, Folder());
    ASSERT_TRUE(Killed(children.Run(static_cast<int>(n)))) << what;
    ExpectRecovered(before, what);
    for (const std::string& record : Records()) QFile::remove(QString::fromStdString(record));
  }
}

// 20,000 rows killed between the stages: the user leaves it for later at
// the logon, the rows wait in the copy, and the table's editor asks again
// as it opens; the yes brings every row back and the editor shows the
// table as it was.
TEST_F(TableRecoveryTest, ManyRowsLeftForLaterComeBackWhenTheTablesEditorOpens) {
  TfrmObject* window = LogonWithEverything();
  QSqlQuery fill(window->Module().Connection.Session().Database());
  ASSERT_TRUE(fill.exec(QString("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) "
                                "INSERT INTO S1.T (C1, C2, C3, NM) SELECT printf('%04X', I), I, I * 2, 'x' || I FROM N")
                            .arg(kManyRows)))
      << fill.lastError().text().toStdString();
  const TSchemaState before = Snapshot(*window);
  ASSERT_EQ(before.Rows.size(), static_cast<size_t>(kManyRows) + 3);
  Disconnect(*window);
  // The first statement of the second stage: the first has committed.
  ASSERT_TRUE(CompileInChild([](const symfoware::TJournalEntry& e) { return e.Statement.rfind("DROP DSI", 0) == 0; }));
  window = RelogonAnswering(IDNO);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Contains(Boxes()[0], " " + std::to_string(kManyRows + 3) + " 件")) << Boxes()[0];
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM S1.T"), Lines{"0"});

  env.Dialogs().messages.clear();
  env.Dialogs().QueueMessage(IDYES);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(Boxes().size(), 2u) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(Boxes()[1].rfind(kWentBack, 0), 0u) << Boxes()[1];
  EXPECT_TRUE(Contains(Boxes()[1], std::to_string(kManyRows + 3))) << Boxes()[1];
  EXPECT_EQ(Snapshot(*window), before);
  EXPECT_EQ(Records(), Lines{});
  EXPECT_EQ(editor->grdColumn->Cells(kColName, 3), "C3");
  editor->Discard();
}

// The server refuses the second stage's commit: the way back runs at once,
// the server's words come first, then what was made back.
TEST_F(TableRecoveryTest, ASecondStageWhoseCommitFailsGoesBack) {
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  const QVariant handle = window->Module().Connection.Session().Database().driver()->handle();
  sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
  // The commit after the second stage's first statement is its own: it,
  // and it alone, is refused.
  static int refusals = 0;
  refusals = 0;
  bool armed = false;
  symfoware::SetJournalHook([db, &armed](const symfoware::TJournalEntry& e) {
    if (!armed && e.Statement.rfind("DROP DSI", 0) == 0) {
      armed = true;
      refusals = 1;
      sqlite3_commit_hook(db, [](void*) { return refusals-- > 0 ? 1 : 0; }, nullptr);
    }
  });
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  MoveC3Up(*editor);
  env.Dialogs().messages.clear();
  Compile(*editor);
  sqlite3_commit_hook(db, nullptr, nullptr);
  symfoware::SetJournalHook({});
  ASSERT_TRUE(armed);
  const Lines boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
  EXPECT_FALSE(Contains(boxes[0], "cannot rollback")) << boxes[0];
  EXPECT_EQ(boxes[1].rfind(kWentBack, 0), 0u) << boxes[1];
  for (const std::string part : {"CREATE TABLE S1.T", "CREATE DSO D1", "CREATE DSO IX", "CREATE VIEW S1.V",
                                 "CREATE TRIGGER S1.TR", "データ: 3 件"})
    EXPECT_TRUE(Contains(boxes[1], part)) << part << "\n" << boxes[1];
  EXPECT_EQ(Snapshot(*window), before) << ::testing::PrintToString(boxes);
  EXPECT_EQ(Records(), Lines{});
  editor->SetChanged(false);
  editor->Discard();
}

// A second stage whose statement fails and whose transaction the server
// ended itself: the rollback that then fails comes after the statement's
// own cause, never alone, and the way back runs.
TEST_F(TableRecoveryTest, AStageTheServerRolledBackNamesItsCauseFirst) {
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  const QVariant handle = window->Module().Connection.Session().Database().driver()->handle();
  sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
  symfoware::FailStatementsMatching("^CREATE DSO D1", "JYP9999E injected", 1);
  symfoware::SetJournalHook([db](const symfoware::TJournalEntry& e) {
    if (!e.Error.empty() && e.Statement.rfind("CREATE DSO D1", 0) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  });
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  MoveC3Up(*editor);
  env.Dialogs().messages.clear();
  Compile(*editor);
  symfoware::SetJournalHook({});
  Lines boxes = Boxes();
  std::erase_if(boxes, [](const std::string& box) { return box.starts_with("処理を中断しますか？"); });
  ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(boxes[0].rfind("JYP9999E injected", 0), 0u) << boxes[0];
  EXPECT_EQ(boxes[1].rfind(kWentBack, 0), 0u) << boxes[1];
  EXPECT_EQ(Snapshot(*window), before) << ::testing::PrintToString(boxes);
  EXPECT_EQ(Records(), Lines{});
  editor->SetChanged(false);
  editor->Discard();
}

// The definition report cut after 0, 3 and 12 lines at each report the
// compile reads: the compile stops before the drop, or goes back whole.
TEST_F(TableRecoveryTest, AReportCutShortDropsNothingOrBringsEverythingBack) {
  const std::string real = WrapReport("cutbin",
                                      "n=$(( $(cat \"$CUT_COUNT\" 2>/dev/null || echo 0) + 1 )); echo $n > \"$CUT_COUNT\"\n"
                                      "if [ \"$n\" = \"$CUT_CALL\" ]; then \"$CUT_REAL\" \"$@\" | head -n \"$CUT_LINES\"; exit 0; fi\n"
                                      "exec \"$CUT_REAL\" \"$@\"\n");
  ASSERT_FALSE(real.empty());
  const std::string count = env.Path("cutcount");
  setenv("CUT_REAL", real.c_str(), 1);
  setenv("CUT_COUNT", count.c_str(), 1);
  unsetenv("CUT_CALL");
  TfrmObject* window = LogonWithTable();
  const auto compile = [&] {
    TfrmTable* editor = Open(*window);
    EXPECT_NE(editor, nullptr);
    if (!editor) return;
    MoveC3Up(*editor);
    QFile::remove(QString::fromStdString(count));
    env.Dialogs().messages.clear();
    Compile(*editor);
    editor->SetChanged(false);
    editor->Discard();
  };
  compile();
  QFile counted(QString::fromStdString(count));
  ASSERT_TRUE(counted.open(QIODevice::ReadOnly));
  const int calls = counted.readAll().trimmed().toInt();
  counted.close();
  ASSERT_GE(calls, 3);
  // Back to the table as it was for the cut runs.
  window->ExecSQL("DROP TABLE S1.T CASCADE");
  MakeTable(*window);
  const TTableState made = State(*window);
  for (int call = 1; call <= calls; ++call)
    for (const int lines : {0, 3, 12}) {
      const std::string what = "call " + std::to_string(call) + " cut after " + std::to_string(lines);
      setenv("CUT_CALL", std::to_string(call).c_str(), 1);
      setenv("CUT_LINES", std::to_string(lines).c_str(), 1);
      compile();
      unsetenv("CUT_CALL");
      const TTableState after = State(*window);
      EXPECT_EQ(after.Rows, made.Rows) << what;
      EXPECT_EQ(after.Storage, made.Storage) << what;
      EXPECT_EQ(after.Indexes, made.Indexes) << what;
      EXPECT_EQ(after.Grants, made.Grants) << what;
      EXPECT_EQ(after.Views, made.Views) << what;
      EXPECT_EQ(after.Copies, Lines{}) << what;
      EXPECT_EQ(Records(), Lines{}) << what;
      // A report short enough to end within the cut is whole: that compile
      // ran, and is undone for the next cut; any other said why it stopped.
      if (after.Columns == made.Columns) {
        EXPECT_FALSE(Boxes().empty()) << what;
      } else {
        window->ExecSQL("DROP TABLE S1.T CASCADE");
        MakeTable(*window);
      }
    }
}

// Left for later, the table gets rows and a column of the user's; the no
// that keeps both tables at the editor's open drops nothing: the later
// rows and column stay in the table, the rows of before in the copy, the
// user is told what changed and where each is, and the record stays to
// name the copy at later logons.
TEST_F(TableRecoveryTest, ATableChangedAfterItsRebuildStoppedLosesNothing) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  const std::string copy = CopyOf(*window);
  ASSERT_FALSE(copy.empty());
  for (const std::string& sql : Lines{"INSERT INTO S1.T (C1, C2, C3) VALUES ('N1', 1, 1)",
                                      "INSERT INTO S1.T (C1, C2, C3) VALUES ('N2', 2, 2)",
                                      "INSERT INTO S1.T (C1, C2, C3) VALUES ('N3', 3, 3)", "ALTER TABLE S1.T\r\nADD(LATER INTEGER)"})
    window->ExecSQL(sql);
  env.Dialogs().messages.clear();
  env.Dialogs().QueueMessage(IDNO);
  for (int i = 0; i < 2; ++i) env.Dialogs().QueueMessage(IDYES);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  editor->Discard();
  EXPECT_EQ(Column(*window, "SELECT C1 || '|' || COALESCE(CAST(LATER AS VARCHAR(20)), '-') FROM S1.T ORDER BY 1"),
            (Lines{"N1|-", "N2|-", "N3|-"}));
  EXPECT_EQ(Column(*window, "SELECT C1 FROM S1." + copy + " ORDER BY 1"), (Lines{"A", "B", "C"}));
  const Lines boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
  for (const std::string part : {"再作成の後に加わった列: LATER", "再作成の後に入ったデータ: 3 件", "何も削除しません",
                                 "ないオブジェクト: ", "S1.TR", "定義の保存先: "})
    EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
  for (const std::string& part : Lines{"テーブル: S1.T 3 件", "退避テーブル: S1." + copy + " 3 件"})
    EXPECT_TRUE(Contains(boxes[1], part)) << part << "\n" << boxes[1];
  EXPECT_NE(env.Dialogs().messages[1].flags & MB_ICONINFORMATION, 0u);
  EXPECT_EQ(Records().size(), 1u);
}

// A way back killed after its rows came back, left for later: the question
// does not call the table empty. The user then works in the table; at the
// editor's open every yes drops nothing the user wrote or made: the table
// stays with the user's values and objects beside the copy, and the box
// names both and what differs. Untouched, the yes takes the way back.
TEST_F(TableRecoveryTest, AWayBackStoppedAfterItsRowsKeepsWhatTheUserDidSince) {
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  Disconnect(*window);
  // The way back commits its rows with every step it could make: one
  // stopped after them is one the server refused the trigger every time,
  // its copy and record kept.
  ASSERT_FALSE(CompileInChild(Never(), [] { symfoware::FailStatementsMatching("^CREATE TRIGGER", "JYP9999E injected"); }));
  window = RelogonAnswering(IDNO);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Contains(Boxes()[0], "テーブル: S1.T 3 件")) << Boxes()[0];
  EXPECT_FALSE(Contains(Boxes()[0], "答えるまで")) << Boxes()[0];
  EXPECT_EQ(Snapshot(*window).Rows, before.Rows);
  const std::string copy = CopyOf(*window);
  ASSERT_FALSE(copy.empty());
  ASSERT_EQ(Records().size(), 1u);
  Disconnect(*window);
  const TKeptFolder stranded = KeepFolder("stranded");
  struct Case {
    const char* what;
    Lines work;
    std::string query;  // what the user's work left, read after the yes
    Lines kept;
    std::string named;  // how the box names the difference
  };
  const std::vector<Case> cases{
      {"a value updated", {"UPDATE S1.T SET C3 = 99 WHERE C1 = 'A'"}, "SELECT C3 FROM S1.T WHERE C1 = 'A'", {"99"},
       "再作成の後に入ったデータ: 1 件"},
      {"a row inserted, another deleted",
       {"INSERT INTO S1.T (C1, C2, C3) VALUES ('N', 5, 5)", "DELETE FROM S1.T WHERE C1 = 'B'"},
       "SELECT C1 FROM S1.T ORDER BY 1", {"A", "C", "N"}, "退避テーブルにあってテーブルにないデータ: 1 件"},
      {"a trigger",
       {"CREATE TRIGGER S1.MINE BEFORE INSERT ON S1.T REFERENCING NEW AS N FOR EACH ROW WHEN (N.C2 > 200)\r\n"
        "INSERT INTO S1.T VALUES ('Y', 0, 0, NULL);"},
       "SELECT TRIG_NAME FROM RDBII_SYSTEM.RDBII_TRIGGER WHERE TRIG_NAME = 'MINE'", {"MINE"}, "TRIGGER S1 MINE"},
      {"an index", {"CREATE INDEX S1.T.MINE KEY(C3) ON DBSPACE1"},
       "SELECT INDEX_DSO_NAME FROM RDBII_SYSTEM.RDBII_INDEX WHERE INDEX_DSO_NAME = 'MINE'", {"MINE"}, "INDEX MINE"},
      {"a grant", {"GRANT UPDATE ON TABLE S1.T TO U2"},
       "SELECT GRANTEE FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE PRIVILEGE_TYPE = 'UPDATE' AND GRANTEE = 'U2'", {"U2"},
       "GRANT U2 UPDATE"},
      {"nothing", {}, "", {}, ""},
      // The choice that keeps the user's table beside the one made again.
      {"a value updated, the table kept beside", {"UPDATE S1.T SET C3 = 99 WHERE C1 = 'A'"}, "", {"99"},
       "再作成の後に入ったデータ: 1 件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutBack(stranded);
    window = RelogonAnswering(IDNO);
    for (const std::string& sql : c.work) window->ExecSQL(sql);
    env.Dialogs().messages.clear();
    const bool keepBeside = c.query.empty() && !c.work.empty();
    // Yes goes back (keeping the user's table beside it); no keeps both.
    env.Dialogs().QueueMessage(c.work.empty() || keepBeside ? IDYES : IDNO);
    for (int i = 0; i < 3; ++i) env.Dialogs().QueueMessage(IDYES);
    TfrmTable* editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    editor->Discard();
    DropUnusedAnswers();
    const Lines boxes = Boxes();
    if (c.work.empty()) {
      EXPECT_EQ(Snapshot(*window), before) << ::testing::PrintToString(boxes);
      EXPECT_EQ(Records(), Lines{});
      Disconnect(*window);
      continue;
    }
    if (keepBeside) {
      // The table as it was, every dependent back; the user's values in
      // the table kept beside it, which the box names.
      const Lines kept = Column(*window, "SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME LIKE 'T_KEPT_%'");
      ASSERT_EQ(kept.size(), 1u) << ::testing::PrintToString(boxes);
      EXPECT_EQ(Column(*window, "SELECT C3 FROM S1." + kept[0] + " WHERE C1 = 'A'"), c.kept);
      EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM S1." + kept[0]), Lines{"3"});
      window->ExecSQL("DROP TABLE S1." + kept[0]);
      EXPECT_EQ(Snapshot(*window), before) << ::testing::PrintToString(boxes);
      EXPECT_EQ(Records(), Lines{});
      ASSERT_GE(boxes.size(), 2u);
      // Named at the question and once more as the record ends.
      EXPECT_TRUE(Contains(boxes[0], "S1." + kept[0]) && Contains(boxes.back(), "S1." + kept[0]))
          << ::testing::PrintToString(boxes);
      Disconnect(*window);
      continue;
    }
    EXPECT_EQ(Column(*window, c.query), c.kept);
    EXPECT_EQ(Column(*window, "SELECT C1 FROM S1." + copy + " ORDER BY 1"), (Lines{"A", "B", "C"}));
    ASSERT_FALSE(boxes.empty());
    for (const std::string& part : {std::string("テーブル: S1.T "), "退避テーブル: S1." + copy, c.named})
      EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
    for (const std::string& box : boxes) EXPECT_FALSE(Contains(box, "DROP TABLE")) << box;
    Disconnect(*window);
  }
}

// A way back whose definition report could not write its control file (its
// place taken by a folder, as a read-only work folder does): the way back
// reads no report (the storage it drops is the table's own by the
// catalogue), and brings every row, dependent and the storage back.
TEST_F(TableRecoveryTest, AWayBackGoesOnPastAReportThatCannotWriteItsControlFile) {
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  MoveC3Up(*editor);
  symfoware::FailStatementsMatching("^CREATE TRIGGER", "JYP9999E injected", 1);
  const std::string control = OwnWorkFolder() + "T.rdbprt";
  symfoware::SetJournalHook([&](const symfoware::TJournalEntry& e) {
    if (!e.Error.empty() && e.Statement.starts_with("CREATE TRIGGER")) ::mkdir(control.c_str(), 0700);
  });
  env.Dialogs().messages.clear();
  Compile(*editor);
  symfoware::SetJournalHook({});
  ::rmdir(control.c_str());
  // The way back's closing box names what it made back, the rows counted.
  const Lines boxes = Boxes();
  const auto closing = std::find_if(boxes.begin(), boxes.end(),
                                    [](const std::string& box) { return box.starts_with(kWentBack); });
  ASSERT_NE(closing, boxes.end()) << ::testing::PrintToString(boxes);
  for (const std::string part : {"CREATE DSO D1", "データ: 3 件"})
    EXPECT_TRUE(Contains(*closing, part)) << part << "\n" << *closing;
  EXPECT_EQ(Snapshot(*window), before);
  EXPECT_EQ(Records(), Lines{});
  editor->SetChanged(false);
  editor->Discard();
}

// The separator option changed between the rebuild and the logon: the
// way back cuts the record's statements with the separator they were
// written with and makes every dependent again.
TEST_F(TableRecoveryTest, TheSeparatorOptionChangedBeforeTheLogonChangesNothing) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  Disconnect(*window);
  const std::string separatorWas = AppOption.Separator;
  AppOption.Separator = separatorWas == "/" ? ";" : "/";
  ExpectRecovered(before, "the separator changed");
  AppOption.Separator = separatorWas;
}

// An empty table's rebuild killed before its first stage committed: the
// table stands under its own code, nothing was lost, and the next logon
// says nothing and forgets the record.
TEST_F(TableRecoveryTest, AnEmptyTablesRebuildKilledBeforeItsFirstCommitIsNoLoss) {
  TfrmObject* window = LogonWithTable();
  window->ExecSQL("DELETE FROM S1.T");
  const TTableState before = State(*window);
  Disconnect(*window);
  ASSERT_TRUE(CompileInChild(Nth(1)));
  window = RelogonAnswering(IDYES);
  EXPECT_EQ(Boxes(), Lines{});
  EXPECT_EQ(Records(), Lines{});
  EXPECT_EQ(State(*window), before);
}

// Left for later, the copy dropped by hand: the next logon names the empty
// table, what is missing and where the definitions are, and asks nothing.
TEST_F(TableRecoveryTest, ACopyDroppedAfterLaterIsNamedWithWhatIsMissing) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  const std::string copy = CopyOf(*window);
  ASSERT_FALSE(copy.empty());
  window->ExecSQL("DROP TABLE S1." + copy);
  Disconnect(*window);
  window = RelogonAnswering(IDYES);
  const Lines boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(env.Dialogs().messages[0].flags & MB_YESNO, 0u);
  for (const std::string part : {"退避テーブルが見つかりません", "テーブル: S1.T 0 件", "ないオブジェクト: ", "S1.IX",
                                 "S1.V", "S1.W", "S1.TR", "定義の保存先: ", "_rebuild_"})
    EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
  const std::string saved = boxes[0].substr(boxes[0].find("定義の保存先: ") + std::string("定義の保存先: ").size());
  // The saved definitions are the user's alone.
  struct stat st {};
  ASSERT_EQ(::lstat(saved.c_str(), &st), 0) << saved;
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::lstat(QFileInfo(QString::fromStdString(saved)).path().toStdString().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(Records(), Lines{});
}

// A way back taken at the logon whose copy will not drop: the question
// names everything the rebuild took and each answer; the failed DROP says
// why and the record stays; the next logon asks to drop the copy, says
// again why it could not, never that the counts differ; the one after
// drops it.
TEST_F(TableRecoveryTest, ACopyThatWillNotDropKeepsItsRecordAndIsAskedAgain) {
  TSchemaState before;
  std::string copy;
  TfrmObject* window = WentBackButForTheCopy(before, copy);
  ASSERT_FALSE(copy.empty());
  Lines boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u) << ::testing::PrintToString(boxes);
  for (const std::string& part :
       Lines{"テーブル: S1.T 0 件", "退避テーブル: S1." + copy + " 3 件", "ないオブジェクト: ", "S1.IX", "S1.TR",
             "なくなった権限: ", "GRANT SELECT ON TABLE S1.T TO U2", "GRANT SELECT ON TABLE S1.W TO ROLE R1",
             "答えるまでテーブルは空のままです。その間に別のプログラムが入れたデータは削除せず", "はい: ", "いいえ: ",
             "実行する削除文:",
             "DROP TABLE S1.T CASCADE", "DROP TABLE S1." + copy})
    EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
  EXPECT_TRUE(Contains(boxes[1], "JYP9999E injected") && Contains(boxes[1], "DROP TABLE S1." + copy)) << boxes[1];
  EXPECT_EQ(boxes[2].rfind(kWentBack, 0), 0u) << boxes[2];
  EXPECT_TRUE(Contains(boxes[2], "退避テーブル S1." + copy + " を削除できなかったため")) << boxes[2];
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_EQ(Snapshot(*window).Rows, before.Rows);
  Disconnect(*window);

  window = RelogonAnswering(IDYES);
  boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
  EXPECT_TRUE(Contains(boxes[0], kFinishedQuestion) && Contains(boxes[0], "DROP TABLE S1." + copy)) << boxes[0];
  // The table is back as it was, not rebuilt.
  EXPECT_EQ(boxes[0].rfind(kWayBackDone, 0), 0u) << boxes[0];
  EXPECT_TRUE(Contains(boxes[1], "JYP9999E injected")) << boxes[1];
  EXPECT_EQ(BoxesWith("一致しない"), 0u);
  EXPECT_EQ(Records().size(), 1u);
  Disconnect(*window);

  symfoware::ClearStatementFailures();
  ExpectRecovered(before, "the copy dropped at last");
}

// A way back that made everything but was stopped before its copy's drop:
// rows another program then writes (updates and an insert, so the counts
// differ too) are the user's. The next logon offers the copy's drop alone,
// never the question about a table changed after the rebuild stopped, and
// neither answer undoes a write.
TEST_F(TableRecoveryTest, AWayBackThatMadeEverythingKeepsEveryLaterWriteWhateverTheAnswer) {
  TSchemaState before;
  std::string copy;
  TfrmObject* window = WentBackButForTheCopy(before, copy);
  ASSERT_FALSE(copy.empty());
  symfoware::ClearStatementFailures();
  ASSERT_EQ(Records().size(), 1u);
  for (const std::string& sql : Lines{"UPDATE S1.T SET C2 = 77", "INSERT INTO S1.T (C1, C2, C3) VALUES ('Q', 8, 8)"})
    window->ExecSQL(sql);
  const Lines written = KeysAndC2(*window);
  Disconnect(*window);
  // No first (the record stays for the next logon), then yes.
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "yes" : "no");
    window = RelogonAnswering(answer);
    const Lines boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].rfind(kWayBackDone, 0), 0u) << boxes[0];
    EXPECT_TRUE(Contains(boxes[0], "DROP TABLE S1." + copy)) << boxes[0];
    EXPECT_EQ(BoxesWith("止まった後に変更"), 0u);
    EXPECT_EQ(BoxesWith("一致しない"), 0u);
    EXPECT_EQ(KeysAndC2(*window), written);
    EXPECT_EQ(CopyOf(*window).empty(), answer == IDYES);
    EXPECT_EQ(Records().size(), answer == IDYES ? 0u : 1u);
    Disconnect(*window);
  }
}

// The data source's disk full part-way, the user answering as the windows
// ask: in the second stage (at its first statement, before the rows are
// back, at its commit) and at the drop of the copy (the finished rebuild's
// and a way back's). The table is never left empty without its record;
// no row is lost; every error names the disk, never a rollback with
// nothing to roll back nor counts that differ; with room again the next
// logon finishes what is left.
TEST_F(TableRecoveryTest, AFullDiskNeverLeavesTheTableEmptyWithoutItsWayBack) {
  constexpr char kDiskFull[] = "JYP5030E";
  constexpr char kAbandonQuestion[] = "処理を中断しますか？";
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  Disconnect(*window);
  const std::string saved = env.Path("roomy");
  CopyFolder(Folder(), saved);
  // A whole rebuild tells the statements to fill the disk after.
  window = Relogon();
  const Lines rebuilt = RunCompile(*window).Statements;
  Disconnect(*window);
  const auto copyDrop =
      std::find_if(rebuilt.begin(), rebuilt.end(), [](const std::string& s) { return s.starts_with("DROP TABLE S1.T_"); });
  const auto restore = std::find_if(rebuilt.begin(), rebuilt.end(), [](const std::string& s) {
    return s.starts_with("INSERT INTO S1.T") && !s.starts_with("INSERT INTO S1.T_");
  });
  ASSERT_NE(copyDrop, rebuilt.begin());
  ASSERT_NE(copyDrop, rebuilt.end());
  ASSERT_NE(restore, rebuilt.begin());
  ASSERT_NE(restore, rebuilt.end());
  // The last statement of the second stage, before the holds of the copy's
  // drop and the rebuild's mark (its copy's name differs at every run).
  auto last = copyDrop - 1;
  while (last != rebuilt.begin() && (TableHold(*last) || Contains(*last, " COMMENT 'orv rebuild: ")))
    --last;
  const std::string lastOfSecond = *last;
  const std::string beforeRows = *(restore - 1);
  const auto after = [](const std::string& text) {
    return [text](const symfoware::TJournalEntry& e) { return e.Error.empty() && TrimBlanks(e.Statement) == text; };
  };
  const auto startingWith = [](const std::string& head) {
    return [head](const symfoware::TJournalEntry& e) { return e.Statement.starts_with(head); };
  };
  // The copy counted under the hold of its drop (the second stage counts
  // it too, before its commit).
  const auto copyCounted = [] {
    auto held = std::make_shared<bool>(false);
    return TKillPoint([held](const symfoware::TJournalEntry& e) {
      if (TableHold(e.Statement) && e.Statement.starts_with("LOCK TABLE S1.T_")) *held = true;
      return *held && e.Statement.starts_with("SELECT COUNT(*) FROM S1.T_");
    });
  };
  // The copy dropped under the hold of a finished rebuild's drop, which
  // counts nothing: the second stage counted it before its commit.
  const auto copyDropped = [] {
    auto held = std::make_shared<bool>(false);
    return TKillPoint([held](const symfoware::TJournalEntry& e) {
      if (TableHold(e.Statement) && e.Statement.starts_with("LOCK TABLE S1.T_")) *held = true;
      return *held && e.Statement.starts_with("DROP TABLE S1.T_");
    });
  };
  const TKillPoint failed = [](const symfoware::TJournalEntry& e) { return !e.Error.empty(); };
  const TKillPoint oldTableMade = [](const symfoware::TJournalEntry& e) {
    return e.Error.empty() && e.Statement.starts_with("CREATE TABLE S1.T") && !e.Statement.starts_with("CREATE TABLE S1.T_");
  };
  constexpr long long kFull = 0;
  constexpr long long kRoom = -1;
  // The space left from a statement on, in order.
  struct TDiskStep {
    TKillPoint at;
    long long space;
  };
  struct Case {
    const char* what;
    std::vector<TDiskStep> steps;
    bool wayBack;      // a failing trigger sends the rebuild back first
    const char* next;  // how the next logon's last note begins; nullptr: it says nothing
  };
  const std::vector<Case> cases{
      {"second stage, first statement", {{startingWith("DROP DSI"), kFull}}, false, kWentBack},
      {"second stage, before the rows are back", {{after(beforeRows), kFull}}, false, kWentBack},
      {"second stage's commit", {{after(lastOfSecond), kFull}}, false, kWentBack},
      {"room again before the way back", {{startingWith("DROP DSI"), kFull}, {failed, kRoom}}, false, nullptr},
      {"full again at the way back's CREATE TABLE",
       {{startingWith("DROP DSI"), kFull}, {failed, kRoom}, {oldTableMade, kFull}}, false, kWentBack},
      {"full again once the way back made the table",
       {{startingWith("DROP DSI"), kFull}, {failed, kRoom}, {oldTableMade, kRoom}, {startingWith("CREATE DSO D1"), kFull}},
       false, kWentBack},
      {"the finished rebuild's copy drop", {{copyDropped(), kFull}}, false, kRebuildDone},
      // The copy is dropped in the way back's last hold: a full disk rolls
      // that hold back whole, and the next logon takes the way back again.
      {"the way back's copy drop", {{copyCounted(), kFull}}, true, kWentBack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyFolder(saved, Folder());
    window = Relogon();
    TfrmTable* editor = Open(*window);
    ASSERT_NE(editor, nullptr);
    MoveC3Up(*editor);
    if (c.wayBack) symfoware::FailStatementsMatching("^CREATE TRIGGER", "JYP9999E injected", 1);
    size_t step = 0;
    symfoware::SetJournalHook([&](const symfoware::TJournalEntry& e) {
      if (step < c.steps.size() && c.steps[step].at(e)) symfoware::SetDiskSpaceForTests(c.steps[step++].space);
    });
    env.Dialogs().messages.clear();
    Compile(*editor);
    symfoware::SetJournalHook({});
    symfoware::ClearStatementFailures();
    ASSERT_EQ(step, c.steps.size());
    // Every error names the disk (the trigger's own aside); the execution
    // window's question is answered as it comes.
    for (const platform::MessageRequest& m : env.Dialogs().messages) {
      if (m.text.starts_with(kAbandonQuestion)) continue;
      EXPECT_FALSE(Contains(m.text, "cannot rollback") && !Contains(m.text, kDiskFull)) << m.text;
      EXPECT_FALSE(Contains(m.text, kRowsUncounted) || Contains(m.text, "一致しない")) << m.text;
      if ((m.flags & MB_ICONERROR) != 0 && !Contains(m.text, "JYP9999E")) {
        EXPECT_TRUE(Contains(m.text, kDiskFull)) << m.text;
      }
    }
    // The rows are in the table, or in the copy with the record that names
    // it (the table may be gone).
    const bool standing = Column(*window, "SELECT COUNT(*) FROM S1.T") != Lines{"(none)"};
    const TSchemaState now = standing ? Snapshot(*window) : TSchemaState{};
    if (now.Rows != before.Rows) {
      EXPECT_EQ(Records().size(), 1u) << ::testing::PrintToString(Boxes());
      const std::string copy = CopyOf(*window);
      ASSERT_FALSE(copy.empty()) << ::testing::PrintToString(Boxes());
      EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM S1." + copy), Lines{std::to_string(before.Rows.size())});
    } else if (!now.Copies.empty()) {
      EXPECT_EQ(Records().size(), 1u) << ::testing::PrintToString(Boxes());
    }
    symfoware::SetDiskSpaceForTests(kRoom);
    editor->SetChanged(false);
    editor->Discard();
    Disconnect(*window);
    ExpectRecovered(before, c.what);
    if (!c.next) {
      EXPECT_EQ(Boxes(), Lines{});
      continue;
    }
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().rfind(c.next, 0), 0u) << Boxes().back();
  }
}

// The way-back question of a table of 60 columns lists every statement it
// will run: shown in the real message box, it fits the screen (and so a
// 1400 x 900 one) with its buttons on it, the statements scrolling; its No
// answers it.
TEST_F(TableRecoveryTest, AWayBackQuestionOfSixtyColumnsFitsTheScreenWithItsButtons) {
  constexpr int kColumns = 60;
  constexpr int kMostWidth = 1400;
  constexpr int kMostHeight = 900;
  TfrmObject* window = LogonWithTable();
  for (int n = 4; n <= kColumns; ++n)
    window->ExecSQL("ALTER TABLE S1.T\r\nADD(COLUMN_NUMBER_" + std::to_string(n) + " INTEGER)");
  Disconnect(*window);
  ASSERT_TRUE(CompileInChild([](const symfoware::TJournalEntry& e) { return e.Statement.rfind("DROP DSI", 0) == 0; }));
  std::unique_ptr<platform::DialogSeam> scripted = platform::SetDialogs(platform::MakeQtDialogs());
  QRect screen, frame;
  std::vector<QRect> buttons;
  QString text;
  bool scrolls = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !text.isEmpty()) return;
    text = box->text();
    screen = box->screen()->availableGeometry();
    frame = box->frameGeometry();
    for (QAbstractButton* button : box->buttons())
      buttons.push_back(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    scrolls = box->findChild<QScrollArea*>() != nullptr;
    box->button(QMessageBox::No)->click();
  });
  look.start(kLookEvery);
  window = Relogon();
  look.stop();
  platform::SetDialogs(std::move(scripted));
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(text.contains(QStringLiteral("COLUMN_NUMBER_60"))) << text.toStdString();
  EXPECT_TRUE(scrolls);
  // Where it stands is the window manager's; its size is the box's own.
  EXPECT_LE(frame.width(), screen.width());
  EXPECT_LE(frame.height(), screen.height());
  EXPECT_LE(frame.width(), kMostWidth);
  EXPECT_LE(frame.height(), kMostHeight);
  ASSERT_EQ(buttons.size(), 2u);
  for (const QRect& button : buttons)
    EXPECT_TRUE(frame.contains(button)) << button.y() << " below " << frame.y() + frame.height();
  // No leaves the rebuild for later.
  EXPECT_EQ(Records().size(), 1u);
  Disconnect(*window);
}

}  // namespace
}  // namespace testing_objedit
