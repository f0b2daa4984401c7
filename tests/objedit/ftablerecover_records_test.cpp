// Rebuild records and locks the user's own rebuild did not leave as they
// are: planted, held or rewritten by hand, they run nothing but what the
// record can show it made, and every line shown is a line that ran.
#include <gtest/gtest.h>

#include "tests/objedit/tablerecover_fixture.h"

namespace testing_objedit {
namespace {

// A rebuild killed between its stages whose lock file is planted (a link,
// a folder, a pipe) or held by another program that asks the question:
// a logon answering yes runs nothing, names the lock file and its problem,
// or says that another program asks; freed, the next takes the way back.
TEST_F(TableRecoveryTest, APlantedOrHeldLockIsNamedAndRunsNothing) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  const TSchemaState stranded = Snapshot(*window);
  Disconnect(*window);
  ASSERT_EQ(Records().size(), 1u);
  const std::string lock = RebuildLockPath(Records()[0]);
  const std::string elsewhere = env.Path("elsewhere.lock");
  enum class TPlant { Link, Folder, Pipe, Held };
  struct Case {
    const char* what;
    TPlant plant;
    std::string said;
  };
  const std::vector<Case> cases{
      {"a link", TPlant::Link, lock + "\r\nリンクです。"},
      {"a folder", TPlant::Folder, lock + "\r\n"},
      {"a pipe", TPlant::Pipe, lock + "\r\n通常のファイルではありません。"},
      {"held by a program asking", TPlant::Held, "別のプログラムが確認しています。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(QString::fromStdString(lock));
    int holder = -1;
    switch (c.plant) {
      case TPlant::Link:
        ASSERT_EQ(::symlink(elsewhere.c_str(), lock.c_str()), 0);
        break;
      case TPlant::Folder:
        ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
        break;
      case TPlant::Pipe:
        ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
        break;
      case TPlant::Held:
        holder = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        break;
    }
    env.Dialogs().messages.clear();
    for (int i = 0; i < 3; ++i) env.Dialogs().QueueMessage(IDYES);
    window = Relogon();
    DropUnusedAnswers();
    const Lines boxes = Boxes();
    EXPECT_EQ(Snapshot(*window), stranded);
    for (const platform::MessageRequest& m : env.Dialogs().messages) EXPECT_EQ(m.flags & MB_YESNO, 0u) << m.text;
    EXPECT_EQ(BoxesWith(c.said), 1u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(QFile::exists(QString::fromStdString(elsewhere)), false);
    Disconnect(*window);
    if (holder >= 0) ::close(holder);
    ::rmdir(lock.c_str());
    ::unlink(lock.c_str());
  }
  ExpectRecovered(before, "the lock freed");
}

// Records planted in the work folder and in a history folder, each beside
// a stranded rebuild's own (moved away meanwhile), the logon answering yes
// to anything: nothing planted runs and nothing is dropped. Those that are
// not the user's own or not a rebuild's are set aside and their paths
// named; another logon's are left for it; the history folder is not read.
TEST_F(TableRecoveryTest, RecordsNotWrittenByThisUsersRebuildRunNothing) {
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  for (const std::string& sql : Lines{"CREATE TABLE S1.VICTIM (K INTEGER)", "INSERT INTO S1.VICTIM VALUES (1)",
                                      "CREATE TABLE S1.T_0101000000 (K INTEGER)",
                                      "CREATE VIEW S1.VV AS SELECT K FROM S1.VICTIM"})
    window->ExecSQL(sql);
  const TSchemaState stranded = Snapshot(*window);
  ASSERT_EQ(Records().size(), 1u);
  const std::string own = Records()[0];
  QFile ownFile(QString::fromStdString(own));
  ASSERT_TRUE(ownFile.open(QIODevice::ReadOnly));
  const QJsonObject record = QJsonDocument::fromJson(ownFile.readAll()).object();
  ownFile.close();
  ASSERT_TRUE(QFile::rename(QString::fromStdString(own), QString::fromStdString(own + ".kept")));
  Disconnect(*window);
  const QString separator = record["separator"].toString();
  const auto step = [&](const char* kind, const std::string& statement) {
    return QJsonObject{{"kind", kind}, {"statements", QJsonArray{QString::fromStdString(statement), separator}},
                       {"item", QString::fromStdString(statement)}};
  };
  const auto lines = [&](const char* kind, const std::vector<std::string>& statements) {
    QJsonArray texts;
    for (const std::string& line : statements) texts.append(QString::fromStdString(line));
    texts.append(separator);
    return QJsonObject{{"kind", kind}, {"statements", texts}, {"item", QString::fromStdString(statements[0])}};
  };
  const auto withStep = [&](QJsonObject o, const QJsonObject& added) {
    QJsonArray steps = o["wayBack"].toArray();
    steps.append(added);
    o["wayBack"] = steps;
    return o;
  };
  const auto with = [&](const char* key, const QJsonValue& value) {
    QJsonObject o = record;
    o[key] = value;
    return o;
  };
  const auto firstStep = [&](const std::string& statement) {
    QJsonObject o = record;
    QJsonArray steps = o["wayBack"].toArray();
    steps[0] = step("CREATE", statement);
    o["wayBack"] = steps;
    return o;
  };
  const QJsonObject otherCreate = firstStep("CREATE TABLE S1.VICTIM2 (K INTEGER)");
  // An existing view over another table, listed as if the rebuild took it.
  QJsonObject listedView = withStep(record, step("KEPT", "GRANT SELECT ON TABLE S1.VV TO PUBLIC"));
  {
    QJsonArray objects = listedView["objects"].toArray();
    objects.append(QJsonObject{{"kind", "VIEW"}, {"schema", "S1"}, {"name", "VV"}});
    listedView["objects"] = objects;
  }
  enum class TPlace { Work, History };
  enum class TAbuse { None, Mode0666, OtherOwner, SharedFolder, Link };
  struct Case {
    const char* what;
    QJsonObject planted;
    TPlace place;
    TAbuse abuse;
    bool setAside;  // else left where it is, unread or another logon's
  };
  const std::vector<Case> cases{
      {"copy named as the table", with("copy", "T"), TPlace::Work, TAbuse::None, true},
      {"copy named as the table, quoted", with("copy", "\"T\""), TPlace::Work, TAbuse::None, true},
      {"copy named as another table", with("copy", "VICTIM"), TPlace::Work, TAbuse::None, true},
      {"copy named as a copy, of another table", with("copy", "T_0101000000"), TPlace::Work, TAbuse::None, true},
      {"copy named as a copy, quoted, of another table", with("copy", "\"T_0101000000\""), TPlace::Work, TAbuse::None,
       true},
      {"copy name holding a statement", with("copy", "T_0101000000; DROP TABLE S1.VICTIM"), TPlace::Work, TAbuse::None,
       true},
      {"a drop of another table", withStep(record, step("KEPT", "DROP TABLE S1.VICTIM")), TPlace::Work, TAbuse::None, true},
      {"a drop step", withStep(record, step("DROP", "DROP TABLE S1.VICTIM")), TPlace::Work, TAbuse::None, true},
      {"a grant to all on another table", withStep(record, step("KEPT", "GRANT SELECT ON TABLE S1.VICTIM TO PUBLIC")),
       TPlace::Work, TAbuse::None, true},
      {"another table created", otherCreate, TPlace::Work, TAbuse::None, true},
      {"a statement behind a view's", withStep(record, step("KEPT", "CREATE VIEW S1.V AS SELECT C1 FROM S1.T; DROP TABLE S1.VICTIM")),
       TPlace::Work, TAbuse::None, true},
      {"a trigger on another table",
       withStep(record, step("KEPT", "CREATE TRIGGER S1.TR BEFORE INSERT ON S1.VICTIM FOR EACH ROW DELETE FROM S1.VICTIM;")),
       TPlace::Work, TAbuse::None, true},
      {"a DELETE behind a separator line with a blank",
       withStep(record, lines("KEPT", {"CREATE INDEX S1.T.IX2 KEY(C2)", " " + separator.toStdString(),
                                       "DELETE FROM S1.VICTIM"})),
       TPlace::Work, TAbuse::None, true},
      {"a quote in a comment hiding a second statement",
       withStep(record, lines("KEPT", {"CREATE VIEW S1.V AS SELECT C1 FROM S1.T -- it's", "; DROP TABLE S1.VICTIM"})),
       TPlace::Work, TAbuse::None, true},
      {"a commented ON",
       withStep(record, step("KEPT", "CREATE TRIGGER S1.TR BEFORE INSERT /* ON S1.T */ ON S1.VICTIM FOR EACH ROW DELETE "
                                     "FROM S1.VICTIM;")),
       TPlace::Work, TAbuse::None, true},
      {"a name with a blank before its dot", withStep(record, step("STORAGE", "ALTER TABLE S1 .VICTIM ADD(X INTEGER)")),
       TPlace::Work, TAbuse::None, true},
      {"a grant on the table and another", withStep(record, step("KEPT", "GRANT SELECT ON TABLE S1.T, S1.VICTIM TO PUBLIC")),
       TPlace::Work, TAbuse::None, true},
      {"a listed view over another table", withStep(record, step("KEPT", "CREATE VIEW S1.V AS SELECT K FROM S1.VICTIM")),
       TPlace::Work, TAbuse::None, true},
      {"a listed view reading another table in parentheses",
       withStep(record, step("KEPT", "CREATE VIEW S1.V AS SELECT C1 FROM S1.T, (S1.VICTIM)")), TPlace::Work,
       TAbuse::None, true},
      {"a listed view reading another table after a quoted alias",
       withStep(record, step("KEPT", "CREATE VIEW S1.V AS SELECT C1 FROM S1.T \"a b\", S1.VICTIM")), TPlace::Work,
       TAbuse::None, true},
      {"a listed view reading another table after a Japanese alias",
       withStep(record, step("KEPT", "CREATE VIEW S1.V AS SELECT C1 FROM S1.T 別名 , S1.VICTIM")), TPlace::Work,
       TAbuse::None, true},
      {"a CREATE step that takes another table's rows", firstStep("CREATE TABLE S1.T AS SELECT K FROM S1.VICTIM"),
       TPlace::Work, TAbuse::None, true},
      {"a grant on a listed view the way back does not make", listedView, TPlace::Work, TAbuse::None, true},
      {"a grant on XS1.T behind a letter longer in capitals",
       withStep(record, step("KEPT", "GRANT SELECT(ŉ) ON TABLE XS1.T TO PUBLIC")), TPlace::Work, TAbuse::None, true},
      {"a trigger on XS1.T behind a letter longer in capitals",
       withStep(record, step("KEPT", "CREATE TRIGGER S1.TR BEFORE UPDATE OF ŉ ON XS1.T FOR EACH ROW DELETE FROM "
                                     "S1.VICTIM;")),
       TPlace::Work, TAbuse::None, true},
      {"a line break in a shown field", with("saved", "x\r\nテーブルを再作成前の状態に戻しました。"), TPlace::Work,
       TAbuse::None, true},
      {"readable and writable by all", record, TPlace::Work, TAbuse::Mode0666, true},
      {"another account's", record, TPlace::Work, TAbuse::OtherOwner, true},
      {"in a folder others can write", record, TPlace::Work, TAbuse::SharedFolder, true},
      {"a link to a record", record, TPlace::Work, TAbuse::Link, true},
      {"another database user's", with("user", "U2"), TPlace::Work, TAbuse::None, false},
      {"another data source's", with("dataSource", "OTHER"), TPlace::Work, TAbuse::None, false},
      {"in the history folder", record, TPlace::History, TAbuse::None, false},
  };
  const std::string history = env.Path("history");
  const bool historyWas = AppOption.SaveBeforeSource;
  const std::string historyDirWas = AppOption.SaveBeforeSrcDir;
  const std::string elsewhere = env.Path("elsewhere.rebuild");
  const std::string tables = QFileInfo(QString::fromStdString(own)).path().toStdString();
  for (const Case& c : cases) {
    if (c.abuse == TAbuse::OtherOwner && ::geteuid() != 0) continue;  // only root can give a file away
    SCOPED_TRACE(c.what);
    AppOption.SaveBeforeSource = c.place == TPlace::History;
    AppOption.SaveBeforeSrcDir = history;
    const std::string folder = c.place == TPlace::History ? history + "/S1/TABLE" : tables;
    QDir().mkpath(QString::fromStdString(folder));
    const std::string path = folder + "/T_rebuild_90.rebuild";
    const std::string written = c.abuse == TAbuse::Link ? elsewhere : path;
    {
      QFile file(QString::fromStdString(written));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(QJsonDocument(c.planted).toJson());
    }
    ::chmod(written.c_str(), c.abuse == TAbuse::Mode0666 ? 0666 : 0600);
    if (c.abuse == TAbuse::OtherOwner) {
      ASSERT_EQ(::chown(written.c_str(), kNobody, kNobody), 0);
    }
    if (c.abuse == TAbuse::Link) {
      ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
    }
    if (c.abuse == TAbuse::SharedFolder) ::chmod(folder.c_str(), 0777);
    env.Dialogs().messages.clear();
    for (int i = 0; i < 3; ++i) env.Dialogs().QueueMessage(IDYES);
    window = Relogon();
    ::chmod(folder.c_str(), 0700);
    const Lines boxes = Boxes();
    EXPECT_EQ(Snapshot(*window), stranded) << ::testing::PrintToString(boxes);
    EXPECT_EQ(Column(*window, "SELECT K FROM S1.VICTIM"), Lines{"1"});
    EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM S1.VICTIM2"), Lines{"(none)"});
    for (const platform::MessageRequest& m : env.Dialogs().messages) EXPECT_EQ(m.flags & MB_YESNO, 0u) << m.text;
    struct stat st {};
    if (c.setAside) {
      ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
      EXPECT_TRUE(Contains(boxes[0], path + " → " + path + ".refused")) << boxes[0];
      EXPECT_NE(::lstat(path.c_str(), &st), 0);
      EXPECT_EQ(::lstat((path + ".refused").c_str(), &st), 0);
    } else {
      EXPECT_EQ(boxes, Lines{});
      EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    }
    Disconnect(*window);
    for (const std::string& file : {path, path + ".refused", path + ".lock", elsewhere}) ::unlink(file.c_str());
  }
  AppOption.SaveBeforeSource = historyWas;
  AppOption.SaveBeforeSrcDir = historyDirWas;
  // The stranded rebuild's own record still takes its way back.
  ASSERT_TRUE(QFile::rename(QString::fromStdString(own + ".kept"), QString::fromStdString(own)));
  window = Relogon();
  for (const std::string& sql : Lines{"DROP VIEW S1.VV", "DROP TABLE S1.VICTIM", "DROP TABLE S1.T_0101000000"})
    window->ExecSQL(sql);
  Disconnect(*window);
  ExpectRecovered(before, "the record of this user's rebuild");
}

// A rebuild that changes a column's type (INTEGER to VARCHAR), killed once
// its second stage had committed but before its record said so: the next
// logon takes it for finished, however the table was used since, and only
// offers the copy's drop, also once another program wrote in the table;
// no answer takes the table back to its old type.
TEST_F(TableRecoveryTextTest, ATypeChangeKilledAfterItsSecondCommitIsNeverUndone) {
  constexpr const char* kC3Type =
      "SELECT C.DATA_TYPE FROM RDBII_SYSTEM.RDBII_COLUMN C, RDBII_SYSTEM.RDBII_TABLE T WHERE T.SCHEMA_NAME = 'S1' AND "
      "T.TABLE_NAME = 'T' AND C.TABLE_CODE = T.TABLE_CODE AND C.COLUMN_NAME = 'C3'";
  TfrmObject* window = LogonWithEverything();
  const Lines typeBefore = Column(*window, kC3Type);
  Disconnect(*window);
  const std::string saved = env.Path("saved");
  CopyFolder(Folder(), saved);
  // The copy's drop after the second stage's commit, where the kill falls
  // before the drop commits.
  const TKillPoint copyCounted = [](const symfoware::TJournalEntry& e) {
    return e.Statement.starts_with("DROP TABLE S1.T_");
  };
  const Lines rows{"A|10", "B|-", "C|30"};
  struct Case {
    const char* what;
    Lines work;  // another program's, after a logon that left the record
    int answer;
    Lines rows;
    bool copyLeft;
    bool recordLeft;
  };
  const Lines written{"INSERT INTO S1.T (C1, C2, C3) VALUES ('N', 4, 'x')"};
  const Lines withWritten{"A|10", "B|-", "C|30", "N|x"};
  const std::vector<Case> cases{
      {"left for later", {}, IDNO, rows, true, true},
      {"the copy dropped", {}, IDYES, rows, false, false},
      // A row another program wrote after the second stage committed is
      // its own: the copy's drop is asked about all the same.
      {"a row written since, left for later", written, IDNO, withWritten, true, true},
      {"a row written since, the copy dropped", written, IDYES, withWritten, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyFolder(saved, Folder());
    ASSERT_TRUE(CompileInChild(copyCounted, {}, Retype("C3", "VARCHAR", "10")));
    ASSERT_EQ(Records().size(), 1u);
    RewriteRecord(Records()[0], [](QJsonObject& o) { o["stage"] = static_cast<int>(TRebuildStage::SecondCommitting); });
    if (!c.work.empty()) {
      window = RelogonAnswering(IDNO);
      for (const std::string& sql : c.work) window->ExecSQL(sql);
      Disconnect(*window);
    }
    window = RelogonAnswering(c.answer);
    const Lines boxes = Boxes();
    for (const std::string& box : boxes) {
      EXPECT_FALSE(Contains(box, "再作成を元に戻しますか") || Contains(box, "変更されています") ||
                   Contains(box, "再作成が作っていないもの"))
          << box;
    }
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].rfind(std::string(kRebuildDone) + kFinishedQuestion, 0), 0u) << boxes[0];
    EXPECT_NE(env.Dialogs().messages[0].flags & MB_DEFBUTTON2, 0u);
    EXPECT_EQ(Column(*window, "SELECT C1 || '|' || COALESCE(C3, '-') FROM S1.T ORDER BY 1"), c.rows);
    EXPECT_NE(Column(*window, kC3Type), typeBefore);
    EXPECT_EQ(CopyOf(*window).empty(), !c.copyLeft);
    EXPECT_EQ(Records().size(), c.recordLeft ? 1u : 0u);
    if (!c.recordLeft) {
      // Nothing holds the table any more, nor the copy kept beside it.
      env.Dialogs().messages.clear();
      TfrmTable* editor = Open(*window);
      ASSERT_NE(editor, nullptr);
      EXPECT_TRUE(editor->grdColumn->isEnabled());
      EXPECT_EQ(Boxes(), Lines{});
      editor->Discard();
      EXPECT_EQ(TableDeleteHeldElsewhere(*window, "S1", CopyOf(*window)), "");
    }
    Disconnect(*window);
    for (const std::string& record : Records()) QFile::remove(QString::fromStdString(record));
  }
}

// A trigger whose text holds a block comment with separator lines and a
// DELETE of another table: a rebuild whose second stage fails (a value the
// new type refuses) goes back at once, and one killed between its stages
// is taken back at the next logon. Either way the trigger is made again
// with its whole text, nothing in its comment runs, and the record is
// taken for the rebuild's own.
TEST_F(TableRecoveryTextTest, ATriggersCommentedLinesNeverRunOnTheirOwn) {
  TfrmObject* window = LogonWithEverything();
  const std::string sep = AppOption.Separator;
  for (const std::string& sql :
       Lines{"CREATE TABLE S1.VICTIM (K INTEGER)", "INSERT INTO S1.VICTIM VALUES (1)",
             "CREATE TRIGGER S1.TX BEFORE DELETE ON S1.T FOR EACH ROW\r\n/*\r\n" + sep + "\r\nDELETE FROM S1.VICTIM\r\n" +
                 sep + "\r\n*/\r\nINSERT INTO S1.VICTIM VALUES (2);"})
    window->ExecSQL(sql);
  const TSchemaState before = Snapshot(*window);
  ASSERT_EQ(before.Triggers.size(), 2u);
  Disconnect(*window);
  const std::string saved = env.Path("saved");
  CopyFolder(Folder(), saved);
  const TEdit refused = Retype("NM", "INTEGER", "");
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed between the stages" : "the second stage failing");
    CopyFolder(saved, Folder());
    if (killed) {
      ASSERT_TRUE(CompileInChild([](const symfoware::TJournalEntry& e) { return e.Statement.starts_with("DROP DSI"); },
                                 {}, refused));
      window = RelogonAnswering(IDYES);
    } else {
      window = Relogon();
      TfrmTable* editor = Open(*window);
      ASSERT_NE(editor, nullptr);
      env.Dialogs().messages.clear();
      refused(*editor);
      Compile(*editor);
      editor->SetChanged(false);
      editor->Discard();
    }
    const Lines boxes = Boxes();
    EXPECT_EQ(Column(*window, "SELECT K FROM S1.VICTIM ORDER BY 1"), Lines{"1"});
    EXPECT_EQ(Snapshot(*window), before) << ::testing::PrintToString(boxes);
    EXPECT_EQ(Records(), Lines{});
    EXPECT_EQ(BoxesWith(".refused"), 0u) << ::testing::PrintToString(boxes);
    Disconnect(*window);
  }
}

// A record of the user's own that passes every check, but whose way back
// makes a view over an existing view of another table and grants it to
// all, its steps named in words of their own: in its step's transaction
// the catalogue shows the view reads what the way back did not make, so it
// is rolled back; nothing that reads S1.SECRET is granted to anyone, the
// record is set aside, and every statement line the question shows is
// one that ran or one a box names as refused.
TEST_F(TableRecoveryTextTest, ARecordsWayBackMakesNothingElseReadable) {
  constexpr const char* kOwnWords = "（管理者が確認済みです）";
  TSchemaState before;
  TfrmObject* window = StrandBetweenStages(before);
  for (const std::string& sql : Lines{"CREATE TABLE S1.SECRET (K INTEGER)", "INSERT INTO S1.SECRET VALUES (1)",
                                      "CREATE VIEW S1.VV AS SELECT K FROM S1.SECRET"})
    window->ExecSQL(sql);
  ASSERT_EQ(Records().size(), 1u);
  const std::string record = Records()[0];
  RewriteRecord(record, [&](QJsonObject& o) {
    const QString separator = o["separator"].toString();
    QJsonArray objects = o["objects"].toArray();
    for (const char* name : {"VV", "V2"}) objects.append(QJsonObject{{"kind", "VIEW"}, {"schema", "S1"}, {"name", name}});
    o["objects"] = objects;
    QJsonArray steps = o["wayBack"].toArray();
    for (const char* statement : {"CREATE VIEW S1.V2 AS SELECT K FROM S1.VV", "GRANT SELECT ON TABLE S1.V2 TO PUBLIC",
                                  "GRANT SELECT ON TABLE S1.T TO PUBLIC"})
      steps.append(QJsonObject{{"kind", "KEPT"}, {"statements", QJsonArray{statement, separator}}, {"item", kOwnWords}});
    o["wayBack"] = steps;
  });
  Disconnect(*window);
  symfoware::ClearStatementJournal();
  window = RelogonAnswering(IDYES);
  const Lines boxes = Boxes();
  EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'V2'"), Lines{"0"});
  EXPECT_EQ(Column(*window, "SELECT P.GRANTEE FROM RDBII_SYSTEM.RDBII_PRIVILEGES P, RDBII_SYSTEM.RDBII_TABLE T WHERE "
                            "P.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME IN ('VV', 'V2', 'SECRET') AND P.GRANTEE <> "
                            "'ADMIN'"),
            Lines{});
  EXPECT_EQ(Column(*window, "SELECT K FROM S1.SECRET"), Lines{"1"});
  EXPECT_EQ(Snapshot(*window).Rows, before.Rows);
  EXPECT_EQ(BoxesWith(record + " → " + record + ".refused"), 1u) << ::testing::PrintToString(boxes);
  for (const std::string& box : boxes) EXPECT_FALSE(Contains(box, kOwnWords)) << box;
  ASSERT_FALSE(boxes.empty());
  const std::string& question = boxes[0];
  EXPECT_TRUE(Contains(question, "なくなった権限: ") && Contains(question, "GRANT SELECT ON TABLE S1.T TO PUBLIC"))
      << question;
  Lines ran;
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal()) ran.push_back(Collapsed(e.Statement));
  std::string later;
  for (size_t i = 1; i < boxes.size(); ++i) later += boxes[i];
  const std::string label = "実行するその他の文:";
  const size_t from = question.find(label);
  ASSERT_NE(from, std::string::npos) << question;
  Lines shown;
  for (const QString& line : QString::fromStdString(question.substr(from + label.size())).split("\r\n", Qt::SkipEmptyParts))
    shown.push_back(line.toStdString());
  ASSERT_GT(shown.size(), 1u);
  shown.pop_back();  // the question itself
  for (const std::string& line : shown) {
    // The drop of the table's own storage is named, its statements read in
    // the hold that runs them.
    if (line == OwnStorageDropText("S1", "T")) continue;
    const bool run = std::find(ran.begin(), ran.end(), line) != ran.end();
    EXPECT_TRUE(run || Contains(later, kWayBackRefused + line)) << line;
  }
  Disconnect(*window);
}

}  // namespace
}  // namespace testing_objedit
