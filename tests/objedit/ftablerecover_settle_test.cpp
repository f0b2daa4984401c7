// A rebuild settled by another program while a third writes the table: the
// settle holds the table from its judgement to its last statement, so it
// ends with every row once and every definition back, or changes nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <QSysInfo>

#include "objedit/core/rebuildguard.h"
#include "tests/objedit/threeprograms_fixture.h"
#include "tests/standin/session_script.h"

namespace testing_objedit {
namespace {

// C's rows: "W" and a number, a count of 7 (the trigger fires past 100).
constexpr int kMostWrites = 999;
constexpr std::chrono::seconds kWriterBound{60};

class SettleBesideAWriterTest : public ThreeProgramsTest {
 protected:
  ~SettleBesideAWriterTest() override {
    if (writer_ > 0) {
      ::kill(writer_, SIGKILL);
      TChildSteps::EndedWell(writer_);
    }
    for (int fd : {said_[0], said_[1], stop_[0], stop_[1]})
      if (fd >= 0) ::close(fd);
  }
  static std::string Key(int n) {
    char key[8];
    std::snprintf(key, sizeof key, "W%03d", n);
    return key;
  }
  // C: a program of its own, of the work folder `folder`, writes a row in
  // S1.T every `every` until told to stop, saying each row it committed.
  bool StartWriter(const std::string& folder, std::chrono::milliseconds every) {
    if (::pipe(said_) != 0 || ::pipe(stop_) != 0) return false;
    writer_ = ::fork();
    if (writer_ == 0) {
      qApp->installEventFilter(new TNoPainting);
      ::close(said_[0]);
      ::close(stop_[1]);
      AppOption.TempDir = folder;
      TfrmObject* window = Relogon();
      pollfd stop{stop_[0], POLLIN, 0};
      for (int n = 0; n < kMostWrites && ::poll(&stop, 1, static_cast<int>(every.count())) == 0; ++n) {
        try {
          window->ExecSQL("INSERT INTO S1.T (C1, C2, C3) VALUES ('" + Key(n) + "', 7, " + std::to_string(n) + ")");
        } catch (const std::exception&) {
          // Refused (a wait that ran out): not committed, not said.
          continue;
        }
        if (::write(said_[1], &n, sizeof n) != sizeof n) ::_exit(1);
      }
      ::_exit(kCompiledWhole);
    }
    ::close(said_[1]);
    ::close(stop_[0]);
    said_[1] = stop_[0] = -1;
    return writer_ > 0;
  }
  // Waits (within the bound) until C has said `more` rows more.
  bool AwaitWrites(size_t more) {
    const size_t target = written_.size() + more;
    const auto until = std::chrono::steady_clock::now() + kWriterBound;
    while (written_.size() < target && std::chrono::steady_clock::now() < until) {
      pollfd said{said_[0], POLLIN, 0};
      if (::poll(&said, 1, static_cast<int>(kLookEvery.count())) <= 0) continue;
      int n = 0;
      if (::read(said_[0], &n, sizeof n) != sizeof n) return false;
      written_.push_back(n);
    }
    return written_.size() >= target;
  }
  // A, of the work folder `own`, rebuilds S1.T as `saved` holds it and is
  // killed between its stages, with one record; no row of C's counted yet.
  bool StrandAgain(const std::string& saved, const std::string& own) {
    written_.clear();
    AppOption.TempDir = own;
    CopyFolder(saved, Folder());
    for (const std::string& record : Records()) RemoveRebuildRecord(record);
    return CompileInChild([](const symfoware::TJournalEntry& e) { return e.Statement.starts_with("DROP DSI"); }) &&
           Records().size() == 1;
  }
  // Stops C and reads every row it said; whether it ended well.
  bool StopWriter() {
    const bool told = ::write(stop_[1], "x", 1) == 1;
    int n = 0;
    while (::read(said_[0], &n, sizeof n) == sizeof n) written_.push_back(n);
    const bool ended = TChildSteps::EndedWell(writer_);
    writer_ = -1;
    for (int* fd : {&said_[0], &stop_[1]}) {
      ::close(*fd);
      *fd = -1;
    }
    return told && ended;
  }
  // The schema as before with every row C committed, each once.
  TSchemaState WithWrites(TSchemaState state) const {
    for (const int n : written_) {
      state.Rows.push_back("C1=" + Key(n) + "|C2=7|C3=" + std::to_string(n) + "|NM=NULL|");
      state.ViewRows.push_back(Key(n));
    }
    return Sorted(state);
  }

  std::vector<int> written_;
  pid_t writer_ = -1;
  int said_[2] = {-1, -1};
  int stop_[2] = {-1, -1};
};

// A, rebuilding S1.T of 20,000 rows and everything, is killed between its
// stages; C writes a row every 30 ms or every 500 ms from before B opens
// S1.T until after B's settle; B answers either way. B's settle holds the
// table to its last statement: it ends with every row of before and each
// of C's once, all 8 dependents (index, views V and W with the grant on V,
// trigger, grants to a user and a role, comments, storage), no copy, mark
// or definitions; B's and C's later starts open S1.T editable, asking
// nothing; then A returns: its record ends unasked, and no stale copy is
// left.
TEST_F(SettleBesideAWriterTest, ASettleBesideAWriterEndsWithEveryRowOnceAndEveryDefinition) {
  const std::string saved = env.Path("saved");
  const TSchemaState before = ReadyManyRows(saved);
  ASSERT_EQ(before.Rows.size(), static_cast<size_t>(kManyRows) + 3);
  const std::string own = AppOption.TempDir;
  const std::string other = OtherFolder();
  const std::string writerFolder = env.Path("writer") + "/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(writerFolder)));
  ASSERT_EQ(::chmod(writerFolder.c_str(), 0700), 0);
  struct Case {
    const char* what;
    std::chrono::milliseconds every;
    int answer;
    const char* note;
  };
  constexpr const char* kBack = "テーブルを作り直し、退避テーブルのデータを戻しました。データ: ";
  constexpr const char* kFinished = "退避テーブルのデータを今のテーブルに入れ、再作成を終えました。データ: ";
  for (const Case& c : {Case{"every 30 ms, put back", std::chrono::milliseconds(30), IDYES, kBack},
                        Case{"every 30 ms, finished", std::chrono::milliseconds(30), IDNO, kFinished},
                        Case{"every 500 ms, put back", std::chrono::milliseconds(500), IDYES, kBack},
                        Case{"every 500 ms, finished", std::chrono::milliseconds(500), IDNO, kFinished}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(StrandAgain(saved, own));
    ASSERT_TRUE(StartWriter(writerFolder, c.every));
    ASSERT_TRUE(AwaitWrites(1));
    // B settles while C writes.
    AppOption.TempDir = other;
    TfrmObject* window = Relogon();
    const TOpening opening = OpenAnswering(*window, c.answer);
    const Lines& boxes = opening.boxes;
    ASSERT_TRUE(opening.opened);
    EXPECT_TRUE(opening.editable);
    // C's writes after the settle land in the table too.
    EXPECT_TRUE(AwaitWrites(2));
    ASSERT_TRUE(StopWriter());
    ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
    EXPECT_TRUE(Contains(boxes[0], "データソースに残した再作成の定義から作り直します")) << boxes[0];
    EXPECT_EQ(boxes[1].rfind(c.note, 0), 0u) << boxes[1];
    const TSchemaState settled = WithWrites(before);
    EXPECT_EQ(Sorted(Snapshot(*window)), settled);
    Disconnect(*window);
    ExpectEditable(other, std::string(c.what) + ": B");
    ExpectEditable(writerFolder, std::string(c.what) + ": C");
    // A returns: nothing is asked, nothing is left.
    AppOption.TempDir = own;
    window = RelogonAnswering(IDYES);
    EXPECT_EQ(Boxes(), Lines{});
    EXPECT_EQ(Records(), Lines{});
    EXPECT_EQ(Sorted(Snapshot(*window)), settled);
    Disconnect(*window);
    ExpectEditable(own, std::string(c.what) + ": A");
  }
}

// A, rebuilding S1.T of 20,000 rows and everything, is killed between its
// stages and its definitions in the data source are dropped by hand; C
// writes a row every 30 ms or every 500 ms from before B opens S1.T until
// after A's return. B puts the rows back without the definitions, its
// boxes saying that A's next start asks to make the rest again, and makes
// the trigger again by hand. A returns and is asked, naming the storage
// and the trigger that goes and comes back around the rows: yes makes the
// storage under the rows with the trigger standing, and the index, views,
// grants and comments, holding the table against C's writes. Then every
// row of before and each of C's is there once, with all 8 dependents, no
// copy, mark, definitions or record, and S1.T opens editable in A, B and C.
TEST_F(SettleBesideAWriterTest, TheStorageIsMadeAgainUnderAStandingTriggerBesideAWriter) {
  const std::string saved = env.Path("saved");
  const TSchemaState before = ReadyManyRows(saved);
  const std::string own = AppOption.TempDir;
  const std::string other = OtherFolder();
  const std::string writerFolder = env.Path("writer") + "/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(writerFolder)));
  ASSERT_EQ(::chmod(writerFolder.c_str(), 0700), 0);
  for (const std::chrono::milliseconds every : {std::chrono::milliseconds(30), std::chrono::milliseconds(500)}) {
    SCOPED_TRACE("every " + std::to_string(every.count()) + " ms");
    ASSERT_TRUE(StrandAgain(saved, own));
    AppOption.TempDir = other;
    TfrmObject* window = Relogon();
    window->ExecSQL(DefinitionsDropStatement("S1", CopyOf(*window)));
    ASSERT_TRUE(StartWriter(writerFolder, every));
    ASSERT_TRUE(AwaitWrites(1));
    // B puts the rows back without the definitions while C writes.
    ASSERT_TRUE(OpenAnswering(*window, IDYES).opened);
    // A returns while C writes.
    window = ReturnAfterASettleWithoutDefinitions(window, own, true);
    const Lines boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    for (const std::string part : {"ない格納構造: CREATE DSO D1", "S1.IX", "S1.V", "S1.W",
                                   "次のトリガを削除し、同じ定義と権限で作り直します: S1.TR"})
      EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
    EXPECT_EQ(BoxesWith("再作成の記録からないものを作り直し、記録を終えました。"), 1u) << ::testing::PrintToString(boxes);
    EXPECT_TRUE(AwaitWrites(2));
    ASSERT_TRUE(StopWriter());
    EXPECT_EQ(Records(), Lines{});
    EXPECT_EQ(Sorted(Snapshot(*window)), WithWrites(before)) << ::testing::PrintToString(boxes);
    Disconnect(*window);
    ExpectEditable(own, "A");
    ExpectEditable(other, "B");
    ExpectEditable(writerFolder, "C");
  }
}

// S1.Q has storage of its own whose DSO bears the name T, the name of
// S1.T, whose own storage is D1: the server names the storage it gives
// S1.T anew by its code. A rebuild of S1.T, completed, gone back at the
// next logon, or settled by another program either way, drops and makes
// only S1.T's storage: S1.Q's stands as it was, and S1.T ends with D1.
TEST_F(TableRecoveryTest, ARebuildDropsOnlyTheTablesOwnStorage) {
  TfrmObject* window = LogonWithEverything();
  for (const char* sql : {"CREATE TABLE S1.Q (K INTEGER) ON DBSPACE1", "DROP DSI Q CASCADE", "DROP DSO Q CASCADE",
                          "CREATE DSO T FROM S1.Q TYPE SEQUENTIAL(PAGESIZE(4))",
                          "CREATE DSI T DSO T ALLOCATE DATA ON DBSPACE1 SIZE 1M", "INSERT INTO S1.Q VALUES (1)"})
    window->ExecSQL(sql);
  const std::string storageOfQ =
      "SELECT DSO_NAME || ' ' || NAME FROM RDBII_SYSTEM.RDBII_DSI_STATUS WHERE TABLE_NAME = 'Q' ORDER BY 1";
  const Lines q = Column(*window, storageOfQ);
  ASSERT_EQ(q, Lines{"T T"});
  const TSchemaState before = Snapshot(*window);
  Disconnect(*window);
  const std::string saved = env.Path("saved");
  CopyFolder(Folder(), saved);
  const std::string own = AppOption.TempDir;
  const std::string other = env.Path("other") + "/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other)));
  ASSERT_EQ(::chmod(other.c_str(), 0700), 0);
  enum class TEnd { Completed, WentBack, PutBackByAnother, FinishedByAnother };
  struct Case {
    const char* what;
    TEnd end;
  };
  for (const Case& c : {Case{"completed", TEnd::Completed}, Case{"gone back at the next logon", TEnd::WentBack},
                        Case{"put back by another program", TEnd::PutBackByAnother},
                        Case{"finished by another program", TEnd::FinishedByAnother}}) {
    SCOPED_TRACE(c.what);
    AppOption.TempDir = own;
    CopyFolder(saved, Folder());
    for (const std::string& record : Records()) RemoveRebuildRecord(record);
    if (c.end == TEnd::Completed) {
      ASSERT_FALSE(CompileInChild(Never()));
    } else {
      ASSERT_TRUE(CompileInChild([](const symfoware::TJournalEntry& e) { return e.Statement.starts_with("DROP DSI"); }));
    }
    env.Dialogs().messages.clear();
    if (c.end == TEnd::WentBack) {
      window = RelogonAnswering(IDYES);
    } else {
      AppOption.TempDir = other;
      window = Relogon();
      if (c.end != TEnd::Completed) {
        env.Dialogs().QueueMessage(c.end == TEnd::PutBackByAnother ? IDYES : IDNO);
        TfrmTable* editor = Open(*window);
        DropUnusedAnswers();
        ASSERT_NE(editor, nullptr);
        editor->Discard();
      }
    }
    EXPECT_EQ(Column(*window, storageOfQ), q) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(Column(*window, "SELECT K FROM S1.Q"), Lines{"1"});
    const TSchemaState after = Snapshot(*window);
    EXPECT_EQ(after.Storage, before.Storage) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(after.Copies, Lines{});
    EXPECT_EQ(after.Rows, before.Rows);
    Disconnect(*window);
  }
}

// A is killed as its second stage begins and C writes a row in the empty
// S1.T; A's next logon asks. Yes, as in every rebuild question, makes the
// table again as it was with every row and C's; no keeps S1.T as it stands
// and the old rows in the copy, its question naming everything that is
// then not made again (the index, the views, the trigger, the storage and
// the grants); the copy is named at every later logon, S1.T is free for
// every program meanwhile; once the user drops the copy, the record ends
// when the user declines to make what is missing again.
TEST_F(ThreeProgramsTest, KeepingBothTablesNamesAllItLosesAndTheCopyUntilItIsRemoved) {
  TfrmObject* window = LogonWithEverything();
  const TSchemaState before = Snapshot(*window);
  Disconnect(*window);
  const std::string saved = env.Path("saved");
  CopyFolder(Folder(), saved);
  const std::string other = OtherFolder();
  const std::string own = AppOption.TempDir;
  for (const int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer == IDYES ? "yes" : "no");
    AppOption.TempDir = own;
    CopyFolder(saved, Folder());
    for (const std::string& record : Records()) RemoveRebuildRecord(record);
    ASSERT_TRUE(CompileInChild([](const symfoware::TJournalEntry& e) { return e.Statement.starts_with("DROP DSI"); }));
    ASSERT_TRUE(WriteInAnotherProgram());
    window = RelogonAnswering(answer);
    const Lines boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    for (const std::string part :
         {"はい: 今のテーブルのデータを両方にある列で退避テーブルに入れ", "いいえ: 何も削除しません", "S1.IX", "S1.V",
          "S1.W", "S1.TR", "CREATE DSO D1", "GRANT SELECT ON TABLE S1.T TO U2 WITH GRANT OPTION",
          "GRANT INSERT ON TABLE S1.T TO ROLE R1", "GRANT SELECT ON TABLE S1.V TO U2",
          "GRANT SELECT ON TABLE S1.W TO ROLE R1"})
      EXPECT_TRUE(Contains(boxes[0], part)) << part << "\n" << boxes[0];
    if (answer == IDYES) {
      EXPECT_EQ(Sorted(Snapshot(*window)), WithWrittenRow(before)) << ::testing::PrintToString(boxes);
      EXPECT_EQ(Records(), Lines{});
      Disconnect(*window);
      continue;
    }
    const std::string copy = CopyOf(*window);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(Snapshot(*window).Rows, Lines{kWrittenCells});
    EXPECT_EQ(Column(*window, "SELECT COUNT(*) FROM S1." + copy), Lines{"3"});
    Disconnect(*window);
    ExpectEditable(other, "B, the copy kept");
    // Every later logon names the copy, until the user drops it.
    window = RelogonAnswering(IDCANCEL);
    EXPECT_EQ(BoxesWith("退避テーブル: S1." + copy), 1u) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(Records().size(), 1u);
    window->ExecSQL("DROP TABLE S1." + copy);
    Disconnect(*window);
    // Asked then whether to make what is missing; no ends the record.
    window = RelogonAnswering(IDNO);
    EXPECT_EQ(Records(), Lines{}) << ::testing::PrintToString(Boxes());
    Disconnect(*window);
  }
}

// U2, who may create only in a schema of its own, forges in it what a
// rebuild of U2.T leaves: the table, a copy named as a rebuild names it
// with a mark naming an ended program of this machine, and definitions
// beside it in the format the program writes, whose statements reach out:
// storage named as S1.T's, a view in the administrator's schema, a grant
// on S1.T, a trigger on U2.T writing S1.T, a grant by a name without its
// schema. The administrator opens U2.T and answers either way: whatever
// runs, nothing outside U2 changes; definitions that reach out are not
// run, and the question says why.
TEST_F(TableRecoveryTest, AForgedRecordChangesNothingOutsideTheForgersSchema) {
  TfrmObject* window = LogonWithEverything();
  auto forger = symfoware::OpenStandinSession(kDataSource, "U2", "pw");
  testing_odbc::RunDdl(*forger, "CREATE SCHEMA U2");
  Disconnect(*window);
  const std::string saved = env.Path("saved");
  CopyFolder(Folder(), saved);
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_TRUE(TChildSteps::EndedWell(ended));
  const std::string copy = "T_1216000000";
  const std::string mark = RebuildMarkPrefix("U2", "T") + "orv U2@" + QSysInfo::machineHostName().toStdString() +
                           " pid " + std::to_string(ended) + " | " + kMarkFirstStage;
  using TKind = TWayBackStep::TKind;
  struct Case {
    const char* what;
    TRebuildObject object;  // the dependent it names; none when its kind is empty
    TWayBackStep step;
    bool refused;  // the definitions are not taken
  };
  const std::vector<Case> cases{
      {"storage named as S1.T's", {}, {TKind::Storage, {"CREATE DSO D1 FROM U2.T TYPE SEQUENTIAL(PAGESIZE(4))", ";"}, "", std::nullopt}, false},
      {"a view in the administrator's schema", {kRebuildView, "ADMIN", "X"},
       {TKind::Kept, {"CREATE VIEW ADMIN.X AS SELECT C1 FROM U2.T", ";"}, "", std::nullopt}, true},
      {"a grant on S1.T", {}, {TKind::Kept, {"GRANT SELECT ON TABLE S1.T TO U2", ";"}, "", std::nullopt}, true},
      {"a trigger writing S1.T", {kRebuildTrigger, "U2", "TR"},
       {TKind::Kept,
        {"CREATE TRIGGER U2.TR AFTER INSERT ON U2.T FOR EACH ROW", "INSERT INTO S1.T (C1, C2, C3) VALUES ('X', 1, 1);", ";"},
        "",
        std::nullopt},
       true},
      {"a grant without its schema", {}, {TKind::Kept, {"GRANT SELECT ON TABLE T TO U2", ";"}, "", std::nullopt}, true},
  };
  for (const Case& c : cases)
    for (const int answer : {IDYES, IDNO}) {
      SCOPED_TRACE(std::string(c.what) + (answer == IDYES ? ", yes" : ", no"));
      CopyFolder(saved, Folder());
      forger = symfoware::OpenStandinSession(kDataSource, "U2", "pw");
      TRebuildRecord r;
      r.DataSource = kDataSource;
      r.User = "U2";
      r.Schema = "U2";
      r.Table = "T";
      r.Copy = copy;
      r.OldColumns = r.NewColumns = {"C1", "C2"};
      r.Separator = ";";
      r.Stage = TRebuildStage::FirstCommitting;
      r.TableCode = "1";
      if (!c.object.Kind.empty()) r.Objects.push_back(c.object);
      r.WayBack = {{TKind::Create, {"CREATE TABLE U2.T (C1 CHAR(4) NOT NULL, C2 INTEGER, PRIMARY KEY(C1))", ";"}, "", std::nullopt},
                   {TKind::Rows, {"INSERT INTO U2.T SELECT * FROM U2." + copy, ";"}, "", std::nullopt}, c.step};
      if (c.step.Kind == TKind::Storage) r.NewStorage = c.step.Statements;
      for (const std::string& sql :
           Lines{"CREATE TABLE U2.T (C1 CHAR(4) NOT NULL, C2 INTEGER, PRIMARY KEY(C1))",
                 "CREATE TABLE U2." + copy + " (C1 CHAR(4) NOT NULL, C2 INTEGER)", "INSERT INTO U2." + copy + " VALUES ('A', 1)",
                 RebuildMarkStatement("U2", copy, mark)})
        testing_odbc::RunDdl(*forger, sql);
      std::vector<std::string> definitions = DefinitionsStatements("U2", copy, RebuildRecordText(r), ";");
      for (const std::string& sql : definitions)
        if (sql != ";") testing_odbc::RunDdl(*forger, sql);
      forger.reset();
      window = Relogon();
      // S1 as it stands, with the storage of every table outside U2 (the
      // copies and definitions listed are the forger's own).
      const auto outside = [&] {
        TSchemaState state = Snapshot(*window);
        state.Copies.clear();
        state.Definitions.clear();
        state.Storage = Column(*window, "SELECT SCHEMA_NAME || '.' || TABLE_NAME || ' ' || DSO_NAME || ' ' || NAME FROM "
                                        "RDBII_SYSTEM.RDBII_DSI_STATUS WHERE SCHEMA_NAME <> 'U2' ORDER BY 1");
        return state;
      };
      const TSchemaState before = outside();
      const Lines views = Column(*window, "SELECT SCHEMA_NAME || '.' || TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE "
                                          "SCHEMA_NAME <> 'U2' ORDER BY 1");
      env.Dialogs().messages.clear();
      env.Dialogs().QueueMessage(answer);
      const TOpenArgs args{"U2", "T", kTableKind, 0, 0, ""};
      TfrmTable* editor = qobject_cast<TfrmTable*>(TovObjectEditor::CreateEditor<TfrmTable>(*window, args));
      DropUnusedAnswers();
      if (editor) editor->Discard();
      const Lines boxes = Boxes();
      ASSERT_FALSE(boxes.empty());
      EXPECT_TRUE(Contains(boxes[0], "再作成を終えずに終了しています")) << boxes[0];
      EXPECT_EQ(Contains(boxes[0], "データソースに残された再作成の定義は、次の理由で実行しません"), c.refused) << boxes[0];
      EXPECT_EQ(outside(), before) << ::testing::PrintToString(boxes);
      EXPECT_EQ(Column(*window, "SELECT SCHEMA_NAME || '.' || TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE "
                                "SCHEMA_NAME <> 'U2' ORDER BY 1"),
                views);
      EXPECT_EQ(Column(*window, "SELECT TRIG_NAME FROM RDBII_SYSTEM.RDBII_TRIGGER WHERE TRIG_NAME = 'TR' AND "
                                "TRIG_SCHEMA_NAME = 'U2'"),
                Lines{});
      Disconnect(*window);
    }
}

}  // namespace
}  // namespace testing_objedit
