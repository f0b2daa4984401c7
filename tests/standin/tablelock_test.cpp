// LOCK TABLE on the stand-in: a user with any privilege on a table holds
// that table, and no other, against other sessions' writes until its
// transaction ends (SHARE with SHARE, EXCLUSIVE alone); one with none, or a
// table that is not there, is refused and holds nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/standin.h"
#include "standin/symfoware/access/sessions.h"
#include "standin/symfoware/access/tablelock.h"
#include "standin/symfoware/catalogue/ddlorder.h"
#include "tests/common/child_steps.h"

namespace {

// Another session's wait for the held file, cut short for the test.
constexpr int kShortWaitMillis = 50;

// OWNER owns S1 with T (one row) and U; LOCKER is granted what a case says.
class TableLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    odbc_.CreateStandin("ADMIN", "secret");
    auto admin = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    for (const char* sql : {"CREATE USER OWNER WITH DBMS PASSWORD 'pw1' FOR USER",
                            "CREATE USER LOCKER WITH DBMS PASSWORD 'pw2' FOR USER"})
      testing_odbc::RunDdl(*admin, sql);
    owner_ = symfoware::OpenStandinSession("ORVTEST", "OWNER", "pw1");
    for (const char* sql : {"CREATE SCHEMA S1", "CREATE TABLE S1.T (C INTEGER)", "INSERT INTO S1.T VALUES (1)",
                            "CREATE TABLE S1.U (C INTEGER)", "CREATE VIEW S1.V (C) AS SELECT C FROM S1.T"})
      testing_odbc::RunDdl(*owner_, sql);
  }
  static int TransactionState(platform::SqlSession& session) {
    return sqlite3_txn_state(symfoware::SqliteHandle(session.Database()), nullptr);
  }
  // One write of another session to S1, in a transaction of its own.
  static std::string WriteSchema(platform::SqlSession& session, const std::string& sql) {
    session.Database().transaction();
    const std::string failure = testing_odbc::RunFailure(session, sql);
    session.Committing();
    if (failure.empty() && session.Database().commit()) return failure;
    session.Database().rollback();
    return failure.empty() ? "commit failed" : failure;
  }

  // A session's own SQLite connection for its table locks, which only
  // tells them of its transaction's end.
  static std::unique_ptr<sqlite3, int (*)(sqlite3*)> OwnConnection() {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    return {db, &sqlite3_close};
  }

  testing_odbc::OdbcFixture odbc_;
  std::unique_ptr<platform::SqlSession> owner_;
};

// What ends the transaction and so frees its locks: COMMIT, END and a
// ROLLBACK that goes back to no savepoint, in any case and spacing.
TEST(TransactionEndWords, TheStatementsThatEndATransactionAreToldApart) {
  const struct {
    const char* sql;
    bool ends;
  } kCases[] = {
      {"COMMIT", true},
      {"  commit work", true},
      {"\n\tEnd Transaction", true},
      {"ROLLBACK", true},
      {"rollback transaction", true},
      {"ROLLBACK TOO", true},
      {"ROLLBACK TO SP1", false},
      {"rollback\ttransaction\nto sp1", false},
      {"ROLLBACK TRANSACTION", true},
      {"COMMITTED", false},
      {"ENDS", false},
      {"RELEASE SP1", false},
      {"CREATE TABLE S1.W (C INTEGER)", false},
      {"INSERT INTO S1.T VALUES (2)", false},
      {"", false},
      {" \r\n", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(symfoware::EndsTransaction(c.sql), c.ends) << c.sql;
  EXPECT_FALSE(symfoware::EndsTransaction(nullptr));
}

// What may write the catalogue, and so holds it before the statement reads
// it: DDL and a sequence's next value in any case, wherever it stands.
TEST(CatalogueWriteWords, DdlAndASequencesNextValueInAnyCaseMayWriteTheCatalogue) {
  const struct {
    const char* sql;
    bool writes;
  } kCases[] = {
      {"INSERT INTO S1.T VALUES (S1.Q.NEXTVAL)", true},
      {"insert into s1.t values (s1.q.nextval)", true},
      {"INSERT INTO S1.T VALUES (S1.Q.NextVal + 1)", true},
      {"  grant select on s1.t to public", true},
      {"INSERT INTO S1.T VALUES (1, 'NEXTVA', 'nextv al')", false},
      {"SELECT S1.Q.nEXTVAL", true},
      {"INSERT INTO S1.T VALUES ('N', 'NNEXTVAL')", true},
      {"INSERT INTO S1.T VALUES ('N', 'n', 'NEXTVA')", false},
      {"UPDATE S1.T SET C = 2", false},
      {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(symfoware::MayWriteCatalogue(c.sql), c.writes) << c.sql;
}

// The table whose definition a statement makes or changes, whose lock it
// takes: named as the statement names it, also where a parenthesis or a
// semicolon touches the name; none for a statement that defines no table
// or names one without its schema.
TEST(DefinedTableWords, TheTableADefinitionHoldsIsTheOneItNames) {
  const struct {
    const char* sql;
    const char* table;  // "<schema>.<table>", "" for none
  } kCases[] = {
      {"CREATE TABLE S1.T(ID INTEGER)", "S1.T"},
      {"CREATE TABLE S1.T (ID INTEGER)", "S1.T"},
      {"create view s1.v(a) as select 1 from s1.t", "S1.V"},
      {"CREATE GLOBAL TEMPORARY TABLE S1.G(C INTEGER)", "S1.G"},
      {"ALTER TABLE \"s\".\"t\" ADD C INTEGER", "s.t"},
      {"DROP TABLE S1.T;", "S1.T"},
      {"DROP TABLE S1.T CASCADE", "S1.T"},
      {"DROP VIEW S1.V", "S1.V"},
      {"DROP INDEX S1.T.I", "S1.T"},
      {"CREATE INDEX S1.I ON T(C)", "S1.T"},
      {"CREATE INDEX I ON S1.T (C)", "S1.T"},
      {"CREATE INDEX S1.T.I KEY(C)", "S1.T"},
      {"CREATE TABLE T (C INTEGER)", ""},
      {"CREATE SEQUENCE S1.Q", ""},
      {"SELECT * FROM S1.T", ""},
      {"", ""},
  };
  for (const auto& c : kCases) {
    const std::optional<symfoware::TTableName> table = symfoware::TableDefinedOn(symfoware::Tokens(c.sql));
    EXPECT_EQ(table ? table->first + '.' + table->second : std::string(), c.table) << c.sql;
  }
}

// Each user's hold of S1.T in a transaction: taken with any privilege on
// it, even one that writes no rows, and then another session's write to
// the table waits in vain naming the holder's user and program, until the
// holder commits, while a write to another table of the schema goes on
// beside either hold (neither holds the schema's file);
// EXCLUSIVE, which keeps the table's readers out too, needs a privilege
// that writes or changes the table; refused with none, or for a table that
// is not there, holding nothing.
TEST_F(TableLockTest, AnyPrivilegeOnTheTableHoldsItAndNoneOrNoTableIsRefused) {
  struct Case {
    const char* what;
    const char* grant;  // what OWNER grants LOCKER first, if anything
    const char* user;
    const char* statement;
    const char* refusal;  // the message's code, none when the hold is taken
  };
  const Case cases[] = {
      {"ALTER alone", "ALTER", "LOCKER", "LOCK TABLE S1.T IN SHARE MODE", nullptr},
      {"DROP alone", "DROP", "LOCKER", "LOCK TABLE S1.T IN SHARE MODE", nullptr},
      {"DELETE alone, EXCLUSIVE", "DELETE", "LOCKER", "LOCK TABLE S1.T IN EXCLUSIVE MODE", nullptr},
      {"SELECT alone, EXCLUSIVE", "SELECT", "LOCKER", "LOCK TABLE S1.T IN EXCLUSIVE MODE", "JYP3511E"},
      {"ALTER alone, EXCLUSIVE", "ALTER", "LOCKER", "LOCK TABLE S1.T IN EXCLUSIVE MODE", nullptr},
      {"no privilege", nullptr, "LOCKER", "LOCK TABLE S1.T IN SHARE MODE", "JYP3511E"},
      {"the owner, quoted", nullptr, "OWNER", "LOCK TABLE \"S1\".\"T\" IN EXCLUSIVE MODE", nullptr},
      {"a missing table", nullptr, "OWNER", "LOCK TABLE S1.NOPE IN EXCLUSIVE MODE", "JYP7202E"},
      {"a view", nullptr, "OWNER", "LOCK TABLE S1.V IN EXCLUSIVE MODE", "JYP7202E"},
      {"not the statement's form", nullptr, "OWNER", "LOCK TABLE S1.T IN MODE", "JYP9010E"},
  };
  auto writer = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  sqlite3_busy_timeout(symfoware::SqliteHandle(writer->Database()), kShortWaitMillis);
  symfoware::SetTableLockWaitForTests(kShortWaitMillis);
  const auto wait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string password = std::string(c.user) == "OWNER" ? "pw1" : "pw2";
    auto locker = symfoware::OpenStandinSession("ORVTEST", c.user, password);
    if (c.grant) testing_odbc::RunDdl(*owner_, std::string("GRANT ") + c.grant + " ON TABLE S1.T TO LOCKER");
    ASSERT_TRUE(locker->Database().transaction());
    const std::string failure = testing_odbc::RunFailure(*locker, c.statement);
    // Either hold holds the table alone, not its schema's file.
    EXPECT_EQ(WriteSchema(*writer, "INSERT INTO S1.U VALUES (1)"), "");
    const std::string waited = WriteSchema(*writer, "INSERT INTO S1.T VALUES (1)");
    EXPECT_NE(TransactionState(*locker), SQLITE_TXN_WRITE);
    if (c.refusal) {
      EXPECT_NE(failure.find(c.refusal), std::string::npos) << failure;
      EXPECT_EQ(waited, "") << "a refused hold keeps nobody out";
    } else {
      EXPECT_EQ(failure, "");
      EXPECT_NE(waited.find("JYP5006E"), std::string::npos) << waited;
      EXPECT_NE(waited.find(std::string("利用者 ") + c.user + " (プログラム standin_tests/standin_tests, プロセスID " +
                            std::to_string(::getpid()) + ")"),
                std::string::npos)
          << "the holder named: " << waited;
      locker->Committing();
      ASSERT_TRUE(locker->Database().commit());
      EXPECT_EQ(WriteSchema(*writer, "INSERT INTO S1.U VALUES (2)"), "");
    }
    locker->Database().rollback();
    if (c.grant) testing_odbc::RunDdl(*owner_, std::string("REVOKE ") + c.grant + " ON TABLE S1.T FROM LOCKER");
  }
  // Without a transaction the hold ends with its statement, as a server's
  // autocommit ends it.
  EXPECT_EQ(testing_odbc::RunFailure(*owner_, "LOCK TABLE S1.T IN EXCLUSIVE MODE"), "");
  EXPECT_EQ(WriteSchema(*writer, "INSERT INTO S1.T VALUES (3)"), "");
}

// What a hold of S1.T keeps out of another session, as its transaction
// meets it: SHARE shares with SHARE and keeps out EXCLUSIVE and the
// table's writers, not another table's holds and writes; EXCLUSIVE keeps
// out every other hold, write and read of the table (through a view too),
// not another table's readers or writers;
// an uncommitted write keeps out either hold. What was kept out waits in vain; the rest runs at once.
TEST_F(TableLockTest, EachHoldKeepsOutWhatConflictsWithIt) {
  struct Case {
    const char* held;  // the first session's, in its open transaction
    const char* then;  // the second session's
    bool keptOut;
  };
  const Case cases[] = {
      {"LOCK TABLE S1.T IN SHARE MODE", "LOCK TABLE S1.T IN SHARE MODE", false},
      {"LOCK TABLE S1.T IN SHARE MODE", "SELECT C FROM S1.T", false},
      {"LOCK TABLE S1.T IN SHARE MODE", "LOCK TABLE S1.T IN EXCLUSIVE MODE", true},
      {"LOCK TABLE S1.T IN SHARE MODE", "DELETE FROM S1.T", true},
      {"LOCK TABLE S1.T IN SHARE MODE", "CREATE INDEX S1.T.TX KEY(C)", true},
      {"LOCK TABLE S1.T IN EXCLUSIVE MODE", "LOCK TABLE S1.T IN SHARE MODE", true},
      {"LOCK TABLE S1.T IN EXCLUSIVE MODE", "UPDATE S1.T SET C = 2", true},
      {"LOCK TABLE S1.T IN EXCLUSIVE MODE", "SELECT C FROM S1.T", true},
      {"LOCK TABLE S1.T IN EXCLUSIVE MODE", "SELECT COUNT(*) FROM S1.V", true},
      {"LOCK TABLE S1.T IN EXCLUSIVE MODE", "SELECT C FROM S1.U", false},
      {"LOCK TABLE S1.T IN SHARE MODE", "LOCK TABLE S1.U IN EXCLUSIVE MODE", false},
      {"LOCK TABLE S1.T IN SHARE MODE", "CREATE INDEX S1.U.UX KEY(C)", false},
      {"LOCK TABLE S1.T IN EXCLUSIVE MODE", "INSERT INTO S1.U VALUES (1)", false},
      {"LOCK TABLE S1.T IN EXCLUSIVE MODE", "CREATE INDEX S1.U.UX KEY(C)", false},
      {"UPDATE S1.T SET C = 5", "LOCK TABLE S1.T IN SHARE MODE", true},
      // A writer that found no SHARE held anywhere is kept out by one taken since.
      {"SELECT C FROM S1.T", "UPDATE S1.T SET C = 6", false},
      {"LOCK TABLE S1.T IN SHARE MODE", "UPDATE S1.T SET C = 6", true},
  };
  symfoware::SetTableLockWaitForTests(kShortWaitMillis);
  const auto wait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  auto second = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  sqlite3_busy_timeout(symfoware::SqliteHandle(second->Database()), kShortWaitMillis);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.held) + " / " + c.then);
    ASSERT_TRUE(owner_->Database().transaction());
    EXPECT_EQ(testing_odbc::RunFailure(*owner_, c.held), "");
    ASSERT_TRUE(second->Database().transaction());
    const std::string failure = testing_odbc::RunFailure(*second, c.then);
    EXPECT_EQ(failure.find("JYP5006E") != std::string::npos, c.keptOut) << failure;
    second->Database().rollback();
    owner_->Database().rollback();
  }
}

// Tables of neighbouring entries of the lock file's list, one of them in
// the entry of a table a session that ended had used, are still held
// apart: each hold keeps out what conflicts with it on its own table and
// nothing on the other.
TEST_F(TableLockTest, TablesOfNeighbouringAndReusedEntriesAreHeldApart) {
  struct Case {
    const char* held;
    const char* then;
    bool keptOut;
  };
  const Case cases[] = {
      {"LOCK TABLE S1.T IN SHARE MODE", "INSERT INTO S1.U VALUES (1)", false},
      {"LOCK TABLE S1.T IN EXCLUSIVE MODE", "INSERT INTO S1.U VALUES (1)", false},
      {"LOCK TABLE S1.T IN SHARE MODE", "LOCK TABLE S1.U IN EXCLUSIVE MODE", false},
      {"LOCK TABLE S1.T IN EXCLUSIVE MODE", "LOCK TABLE S1.U IN EXCLUSIVE MODE", false},
      {"LOCK TABLE S1.T IN SHARE MODE", "DELETE FROM S1.U", false},
      {"LOCK TABLE S1.U IN EXCLUSIVE MODE", "SELECT C FROM S1.T", false},
      {"LOCK TABLE S1.T IN EXCLUSIVE MODE", "INSERT INTO S1.T VALUES (1)", true},
      {"LOCK TABLE S1.U IN SHARE MODE", "UPDATE S1.U SET C = 1", true},
      {"LOCK TABLE S1.U IN EXCLUSIVE MODE", "SELECT C FROM S1.U", true},
      {"LOCK TABLE S1.T IN SHARE MODE", "LOCK TABLE S1.T IN EXCLUSIVE MODE", true},
  };
  // A session that listed another table first, and ended: its entry is
  // free for the next table listed.
  testing_odbc::RunDdl(*owner_, "CREATE TABLE S1.W (C INTEGER)");
  owner_->Database().transaction();
  ASSERT_EQ(testing_odbc::RunFailure(*owner_, "LOCK TABLE S1.W IN EXCLUSIVE MODE"), "");
  owner_->Database().rollback();
  owner_.reset();
  symfoware::SetTableLockWaitForTests(kShortWaitMillis);
  const auto restore = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  auto first = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  auto second = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  sqlite3_busy_timeout(symfoware::SqliteHandle(second->Database()), kShortWaitMillis);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.held) + " / " + c.then);
    ASSERT_TRUE(first->Database().transaction());
    EXPECT_EQ(testing_odbc::RunFailure(*first, c.held), "");
    ASSERT_TRUE(second->Database().transaction());
    const std::string failure = testing_odbc::RunFailure(*second, c.then);
    EXPECT_EQ(failure.find("JYP5006E") != std::string::npos, c.keptOut) << failure;
    second->Database().rollback();
    first->Database().rollback();
  }
}

// A writer that set its table aside while SQLite made it wait learns
// whether DDL took the table meanwhile, also when the table-lock file's
// name was removed or given to a new file or a link before the DDL's
// session logged on: the DDL's count is kept where the locks meet.
TEST_F(TableLockTest, DdlTakenWhileAWriterWaitedIsSeenWhereverTheLockFilesNameWent) {
  const std::string folder = odbc_.Path("ORVTEST");
  const std::string lockFile = folder + "/" + symfoware::kSessionFolder + "/TABLE_LOCKS";
  const std::string elsewhere = folder + ".elsewhere";
  const auto removeElsewhere = qScopeGuard([&] { ::unlink(elsewhere.c_str()); });
  struct Case {
    const char* what;
    std::function<bool()> change;
  };
  const Case cases[] = {
      {"the name as it was", [] { return true; }},
      {"removed", [&] { return ::unlink(lockFile.c_str()) == 0; }},
      {"a new file",
       [&] {
         if (::unlink(lockFile.c_str()) != 0) return false;
         const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
         return fd >= 0 && ::close(fd) == 0;
       }},
      {"a link",
       [&] {
         const int fd = ::open(elsewhere.c_str(), O_RDWR | O_CREAT, 0600);
         return fd >= 0 && ::close(fd) == 0 && ::unlink(lockFile.c_str()) == 0 &&
                ::symlink(elsewhere.c_str(), lockFile.c_str()) == 0;
       }},
  };
  const symfoware::TTableName table{"S1", "T"};
  const auto look = [] {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto waiterDb = OwnConnection();
    symfoware::TSessionRecord waiterRecord(folder, "OWNER");
    symfoware::TTableLocks waiter(folder, waiterRecord, waiterDb.get());
    for (const bool defined : {false, true}) {
      SCOPED_TRACE(defined ? "DDL meanwhile" : "no DDL");
      waiter.StatementStarts();
      waiter.Take(table, symfoware::TTableLockMode::Write, "INSERT INTO S1.T VALUES (2)", look);
      ASSERT_TRUE(waiter.SetAsideStatementLocks());
      if (defined) {
        ASSERT_TRUE(c.change());
        const auto definerDb = OwnConnection();
        symfoware::TSessionRecord definerRecord(folder, "OWNER");
        symfoware::TTableLocks definer(folder, definerRecord, definerDb.get());
        definer.Take(table, symfoware::TTableLockMode::Define, "ALTER TABLE S1.T ADD D INTEGER", look);
        definer.ReleaseAll();
      }
      EXPECT_EQ(waiter.TakeBackStatementLocks(), !defined);
      waiter.ReleaseAll();
    }
  }
}

// A transaction's holds of tables listed in turn (whose bytes of a kind
// the kernel keeps as one range while alike) come and go each on its own
// table: DDL of the middle table, taken and undone by its failed
// statement, leaves its write and its neighbours' as they were, and the
// transaction's end lets go of all.
TEST_F(TableLockTest, HoldsOfNeighbouringTablesComeAndGoEachOnItsOwn) {
  using Mode = symfoware::TTableLockMode;
  const std::string folder = odbc_.Path("ORVTEST");
  symfoware::SetTableLockWaitForTests(0);
  const auto restore = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  const auto holderDb = OwnConnection(), otherDb = OwnConnection();
  symfoware::TSessionRecord holderRecord(folder, "OWNER"), otherRecord(folder, "OWNER");
  symfoware::TTableLocks holder(folder, holderRecord, holderDb.get());
  symfoware::TTableLocks other(folder, otherRecord, otherDb.get());
  const std::vector<symfoware::TTableName> tables{{"S1", "N1"}, {"S1", "N2"}, {"S1", "N3"}};
  const auto look = [] {};
  // Which tables the other session takes in `mode` at once, letting go
  // of each.
  const auto taken = [&](Mode mode) {
    std::vector<bool> each;
    for (const symfoware::TTableName& table : tables) {
      other.StatementStarts();
      try {
        other.Take(table, mode, "LOCK TABLE", look);
        each.push_back(true);
      } catch (const platform::SqlError&) {
        each.push_back(false);
      }
      other.ReleaseAll();
    }
    return each;
  };
  struct Step {
    const char* what;
    std::function<void()> step;
    std::vector<bool> writes, shares, defines;
  };
  const Step steps[] = {
      {"each written",
       [&] {
         holder.StatementStarts();
         for (const symfoware::TTableName& table : tables) holder.Take(table, Mode::Write, "INSERT", look);
         holder.StatementDone();
       },
       {true, true, true},
       {false, false, false},
       {false, false, false}},
      {"the middle one's DDL",
       [&] {
         holder.StatementStarts();
         holder.Take(tables[1], Mode::Define, "ALTER TABLE", look);
       },
       {true, false, true},
       {false, false, false},
       {false, false, false}},
      {"its statement failed", [&] { holder.StatementFailed(); }, {true, true, true}, {false, false, false},
       {false, false, false}},
      {"the transaction's end", [&] { holder.ReleaseAll(); }, {true, true, true}, {true, true, true},
       {true, true, true}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.step();
    EXPECT_EQ(taken(Mode::Write), s.writes);
    EXPECT_EQ(taken(Mode::Share), s.shares);
    EXPECT_EQ(taken(Mode::Define), s.defines);
  }
}

// A lock file laid out by a program of another layout (its first bytes
// another mark: an older program's) is never met: a session that logs on
// beside a hold on it lays out a file of its own under the name, and takes
// nothing while the holder lives, naming it; once the holder is gone it
// takes its tables at once.
TEST_F(TableLockTest, ALockFileOfAnotherLayoutIsNeverMet) {
  const std::string folder = odbc_.Path("ORVTEST");
  const std::string lockFile = folder + "/" + symfoware::kSessionFolder + "/TABLE_LOCKS";
  const symfoware::TTableName held{"S1", "T"}, another{"S1", "U"};
  const auto look = [] {};
  symfoware::SetTableLockWaitForTests(kShortWaitMillis);
  const auto restore = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  // The holder alone lives on the file.
  owner_.reset();
  const auto holderDb = OwnConnection(), laterDb = OwnConnection();
  auto holderRecord = std::make_unique<symfoware::TSessionRecord>(folder, "OWNER");
  auto holder = std::make_unique<symfoware::TTableLocks>(folder, *holderRecord, holderDb.get());
  holder->Take(held, symfoware::TTableLockMode::Share, "LOCK TABLE", look);
  constexpr char kOlderMark[] = "TBLOCKS2";
  constexpr size_t kMarkBytes = sizeof kOlderMark - 1;
  const int fd = ::open(lockFile.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, kOlderMark, kMarkBytes, 0), static_cast<ssize_t>(kMarkBytes));
  ::close(fd);
  struct stat older {}, named {};
  ASSERT_EQ(::stat(lockFile.c_str(), &older), 0);
  symfoware::TSessionRecord laterRecord(folder, "OWNER");
  symfoware::TTableLocks later(folder, laterRecord, laterDb.get());
  ASSERT_EQ(::stat(lockFile.c_str(), &named), 0);
  EXPECT_NE(named.st_ino, older.st_ino);
  const std::string holderName = "プロセスID " + std::to_string(::getpid()) + ")";
  for (const symfoware::TTableName& table : {held, another}) {
    SCOPED_TRACE(table.second);
    try {
      later.Take(table, symfoware::TTableLockMode::Write, "INSERT", look);
      ADD_FAILURE() << "taken beside the hold";
    } catch (const platform::SqlError& e) {
      const std::string refused = e.what();
      EXPECT_NE(refused.find("JYP5006E"), std::string::npos) << refused;
      EXPECT_NE(refused.find(holderName), std::string::npos) << refused;
    }
    later.StatementFailed();
  }
  holder.reset();
  holderRecord.reset();
  EXPECT_NO_THROW(later.Take(held, symfoware::TTableLockMode::Exclusive, "LOCK TABLE", look));
  later.ReleaseAll();
}

// The table-lock file's size follows the tables in use: a program that
// held a thousand tables grows it while it lives; once it is gone (killed,
// its entries taken off by the next session that ends) the file is small
// again, and the data source folder copied as users copy folders (cp -r)
// is the size of its schema files. Sessions on the copy lock as on the
// original, the program's sessions unknown there.
TEST_F(TableLockTest, TheLockFileFollowsTheTablesInUseAndTheFolderCopiesAtItsSize) {
  constexpr int kTables = 1000;
  // An entry's bytes in the lock file, and what the file and the sessions'
  // folder may hold beside the entries in use.
  constexpr off_t kEntryBytes = 256;
  constexpr off_t kSmall = 32 * 1024;
  const std::string folder = odbc_.Path("ORVTEST");
  const std::string sessions = folder + "/" + symfoware::kSessionFolder;
  const std::string lockFile = sessions + "/TABLE_LOCKS";
  // The bytes of a folder's plain files, and of the blocks they take.
  const auto sizes = [](const std::string& root) {
    std::pair<off_t, off_t> total{0, 0};
    QDirIterator files(QString::fromStdString(root), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      struct stat info {};
      if (::lstat(files.next().toUtf8().constData(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      total.first += info.st_size;
      total.second += info.st_blocks * 512;
    }
    return total;
  };
  const auto fileSize = [](const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : off_t{-1};
  };
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t locker = ::fork();
  if (locker == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    symfoware::TSessionRecord record(folder, "OWNER");
    symfoware::TTableLocks locks(folder, record, db);
    for (int i = 0; i < kTables; ++i)
      locks.Take({"S1", i == 0 ? std::string("T") : "T" + std::to_string(i)}, symfoware::TTableLockMode::Share,
                 "LOCK TABLE", [] {});
    if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(1);
    ::_exit(0);
  }
  auto reap = qScopeGuard([&] {
    ::kill(locker, SIGKILL);
    ::waitpid(locker, nullptr, 0);
  });
  ASSERT_TRUE(steps.AwaitChild());
  const off_t held = fileSize(lockFile);
  EXPECT_GE(held, kTables * kEntryBytes);
  EXPECT_LE(held, kTables * kEntryBytes + kSmall);
  // Its locks hold while it lives, each on its own table.
  symfoware::SetTableLockWaitForTests(kShortWaitMillis);
  const auto wait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  owner_->Database().transaction();
  EXPECT_NE(testing_odbc::RunFailure(*owner_, "LOCK TABLE S1.T IN EXCLUSIVE MODE").find("JYP5006E"), std::string::npos);
  EXPECT_EQ(testing_odbc::RunFailure(*owner_, "LOCK TABLE S1.U IN EXCLUSIVE MODE"), "");
  owner_->Database().rollback();
  reap.dismiss();
  ASSERT_EQ(::kill(locker, SIGKILL), 0);
  ASSERT_EQ(::waitpid(locker, nullptr, 0), locker);
  // Its locks went with it; its entries go with the next session's end.
  owner_->Database().transaction();
  EXPECT_EQ(testing_odbc::RunFailure(*owner_, "LOCK TABLE S1.T IN EXCLUSIVE MODE"), "");
  owner_->Database().rollback();
  owner_.reset();
  EXPECT_LE(fileSize(lockFile), kSmall);
  const std::pair<off_t, off_t> original = sizes(folder);
  const std::pair<off_t, off_t> ofSessions = sizes(sessions);
  EXPECT_LE(ofSessions.first, kSmall);
  EXPECT_LE(ofSessions.second, kSmall);
  const std::string copy = folder + ".copy";
  const auto removeCopy = qScopeGuard([&] { QDir(QString::fromStdString(copy)).removeRecursively(); });
  ASSERT_EQ(QProcess::execute("cp", {"-r", QString::fromStdString(folder), QString::fromStdString(copy)}), 0);
  const std::pair<off_t, off_t> copied = sizes(copy);
  // The second name of the lock file is a copy of its own there.
  EXPECT_LE(copied.first, original.first + kSmall);
  EXPECT_LE(copied.second, original.second + kSmall);
  auto first = symfoware::OpenStandinFolder(copy, "OWNER", "pw1");
  auto second = symfoware::OpenStandinFolder(copy, "OWNER", "pw1");
  sqlite3_busy_timeout(symfoware::SqliteHandle(second->Database()), kShortWaitMillis);
  EXPECT_TRUE(symfoware::LiveSessions(copy).size() == 2u);
  first->Database().transaction();
  EXPECT_EQ(testing_odbc::RunFailure(*first, "LOCK TABLE S1.T IN EXCLUSIVE MODE"), "");
  second->Database().transaction();
  EXPECT_NE(testing_odbc::RunFailure(*second, "INSERT INTO S1.T VALUES (3)").find("JYP5006E"), std::string::npos);
  EXPECT_EQ(testing_odbc::RunFailure(*second, "INSERT INTO S1.U VALUES (3)"), "");
  second->Database().rollback();
  first->Database().rollback();
}

// A writer refused while it waited for another session's write lock of the
// schema's file keeps nobody out of the table it never wrote: the other
// session then holds that table at once.
TEST_F(TableLockTest, AWriterRefusedForTheSchemasFileHoldsNoTable) {
  symfoware::SetTableLockWaitForTests(kShortWaitMillis);
  const auto wait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  auto first = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  auto second = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  sqlite3_busy_timeout(symfoware::SqliteHandle(second->Database()), kShortWaitMillis);
  ASSERT_TRUE(first->Database().transaction());
  EXPECT_EQ(testing_odbc::RunFailure(*first, "INSERT INTO S1.T VALUES (7)"), "");
  ASSERT_TRUE(second->Database().transaction());
  const std::string refused = testing_odbc::RunFailure(*second, "INSERT INTO S1.U VALUES (7)");
  EXPECT_NE(refused.find("JYP5006E"), std::string::npos) << refused;
  EXPECT_EQ(testing_odbc::RunFailure(*first, "LOCK TABLE S1.U IN SHARE MODE"), "");
  first->Committing();
  EXPECT_TRUE(first->Database().commit());
  second->Database().rollback();
}

// An EXCLUSIVE hold in a transaction that read its schema's file before
// (kept under a savepoint) holds the file for writing at the hold: SQLite
// would refuse at once to raise that read to the holder's write while
// another writes. Another program's write of another table of the schema
// then waits in vain until the holder commits.
TEST_F(TableLockTest, AnExclusiveHoldAfterAReadOfItsSchemaHoldsTheFileAtOnce) {
  symfoware::SetTableLockWaitForTests(kShortWaitMillis);
  const auto wait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  auto writer = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  sqlite3_busy_timeout(symfoware::SqliteHandle(writer->Database()), kShortWaitMillis);
  sqlite3* holder = symfoware::SqliteHandle(owner_->Database());
  ASSERT_TRUE(owner_->Database().transaction());
  for (const char* sql : {"SAVEPOINT SP1", "SELECT COUNT(*) FROM S1.U"})
    EXPECT_EQ(testing_odbc::RunFailure(*owner_, sql), "") << sql;
  EXPECT_EQ(sqlite3_txn_state(holder, "S1"), SQLITE_TXN_READ);
  EXPECT_EQ(testing_odbc::RunFailure(*owner_, "LOCK TABLE S1.T IN EXCLUSIVE MODE"), "");
  EXPECT_EQ(sqlite3_txn_state(holder, "S1"), SQLITE_TXN_WRITE);
  EXPECT_NE(WriteSchema(*writer, "INSERT INTO S1.U VALUES (1)").find("JYP5006E"), std::string::npos);
  EXPECT_EQ(testing_odbc::RunFailure(*owner_, "INSERT INTO S1.T VALUES (2)"), "");
  owner_->Committing();
  ASSERT_TRUE(owner_->Database().commit());
  EXPECT_EQ(WriteSchema(*writer, "INSERT INTO S1.U VALUES (1)"), "");
  EXPECT_EQ(testing_odbc::DirectQuery(*owner_, "SELECT (SELECT SUM(C) FROM S1.T), (SELECT SUM(C) FROM S1.U)"),
            (std::vector<std::vector<std::string>>{{"3", "1"}}));
}

// A rebuild's shape in a transaction that has only read so far: the
// holder, of either hold, reads its table, sets a savepoint and writes,
// goes back to the savepoint and writes again, and commits, while another
// program wrote another table of the schema between its hold and its first
// write; the holder's savepoints stay whatever the stand-in does between
// its statements.
TEST_F(TableLockTest, AHolderThatOnlyReadKeepsItsSavepointsBesideAnotherTablesWriter) {
  for (const char* hold : {"LOCK TABLE S1.T IN SHARE MODE", "LOCK TABLE S1.T IN EXCLUSIVE MODE"}) {
    SCOPED_TRACE(hold);
    for (const char* sql : {"DELETE FROM S1.T", "DELETE FROM S1.U", "INSERT INTO S1.T VALUES (1)"})
      testing_odbc::RunDdl(*owner_, sql);
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    ASSERT_TRUE(owner_->Database().transaction());
    ASSERT_EQ(testing_odbc::RunFailure(*owner_, hold), "");
    const pid_t child = ::fork();
    if (child == 0) {
      auto writer = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
      ::_exit(WriteSchema(*writer, "INSERT INTO S1.U VALUES (9)").empty() && steps.TellParent() ? 0 : 1);
    }
    ASSERT_TRUE(steps.AwaitChild());
    EXPECT_TRUE(TChildSteps::EndedWell(child)) << "the other table was kept from the other program";
    const char* const holderSteps[] = {"SELECT COUNT(*) FROM S1.T",   "SAVEPOINT SP1",
                                       "INSERT INTO S1.T VALUES (7)", "ROLLBACK TO SAVEPOINT SP1",
                                       "INSERT INTO S1.T VALUES (8)", "RELEASE SAVEPOINT SP1"};
    for (const char* sql : holderSteps) EXPECT_EQ(testing_odbc::RunFailure(*owner_, sql), "") << sql;
    owner_->Committing();
    ASSERT_TRUE(owner_->Database().commit());
    EXPECT_EQ(testing_odbc::DirectQuery(*owner_, "SELECT SUM(C) FROM S1.T"),
              (std::vector<std::vector<std::string>>{{"9"}}));
    EXPECT_EQ(testing_odbc::DirectQuery(*owner_, "SELECT SUM(C) FROM S1.U"),
              (std::vector<std::vector<std::string>>{{"9"}}));
  }
}

// Another program's write to the held table waits its turn with the
// stand-in's own wait while the holder runs, and goes through once the
// holder commits; the holder, which has written the table too, commits at
// once: the waiter holds nothing the commit waits for.
TEST_F(TableLockTest, AnotherProcesssWriteWaitsUntilTheHolderCommits) {
  constexpr auto kHeld = std::chrono::milliseconds(600);
  constexpr auto kQuickCommit = std::chrono::milliseconds(500);
  testing_odbc::RunDdl(*owner_, "GRANT ALTER, INSERT ON TABLE S1.T TO LOCKER");
  owner_.reset();
  // When the holder began its commit, on the clock both processes share:
  // the write waited if it returned after that, however slow its logon.
  void* shared = ::mmap(nullptr, sizeof(std::atomic<int64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  const auto unmap = qScopeGuard([shared] { ::munmap(shared, sizeof(std::atomic<int64_t>)); });
  auto* commitBegun = new (shared) std::atomic<int64_t>(0);
  const auto now = [] { return std::chrono::steady_clock::now().time_since_epoch().count(); };
  auto writer = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    auto holder = symfoware::OpenStandinSession("ORVTEST", "LOCKER", "pw2");
    holder->Database().transaction();
    if (!testing_odbc::RunFailure(*holder, "LOCK TABLE S1.T IN EXCLUSIVE MODE").empty() ||
        !testing_odbc::RunFailure(*holder, "INSERT INTO S1.T VALUES (5)").empty())
      ::_exit(1);
    if (!steps.TellParent()) ::_exit(2);
    std::this_thread::sleep_for(kHeld);
    holder->Committing();
    const auto start = std::chrono::steady_clock::now();
    commitBegun->store(now());
    if (!holder->Database().commit()) ::_exit(3);
    ::_exit(std::chrono::steady_clock::now() - start < kQuickCommit ? 0 : 4);
  }
  ASSERT_TRUE(steps.AwaitChild());
  EXPECT_EQ(WriteSchema(*writer, "INSERT INTO S1.T VALUES (2)"), "");
  const int64_t written = now();
  EXPECT_TRUE(TChildSteps::EndedWell(child)) << "the holder did not commit at once";
  const int64_t begun = commitBegun->load();
  EXPECT_NE(begun, 0) << "the holder never committed";
  EXPECT_GE(written, begun) << "the write did not wait for the hold";
  EXPECT_EQ(testing_odbc::DirectQuery(*writer, "SELECT COUNT(*) FROM S1.T"),
            (std::vector<std::vector<std::string>>{{"3"}}));
}

}  // namespace
