// A transaction that has written rows decides its statements from the
// catalogue as it stands, reading it beside its own connection: another
// program's DDL commits meanwhile, and a statement refused holds nothing.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "session_locks_fixture.h"
#include "standin/symfoware/access/sessions.h"
#include "standin/symfoware/access/tablelock.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/standin.h"
#include "tests/common/child_steps.h"

namespace {

using session_locks::SessionLocks;

// A transaction that has written rows reads the catalogue for a statement
// new to it beside its own connection, holding no read of it: another
// program's DDL commits meanwhile (with the read held, its commit would be
// refused once its wait ran out), the rows written before commit after it,
// and a statement the transaction decided before the change follows it: a
// privilege revoked, a table dropped or altered refuses it.
TEST_F(SessionLocks, AnotherProgramsDdlCommitsWhileATransactionWithRowsDecidesANewStatement) {
  {
    auto setup = Open();
    for (const char* sql :
         {"CREATE SCHEMA S2", "CREATE TABLE S2.R (A INTEGER)", "CREATE TABLE S2.T (A INTEGER)",
          "CREATE TABLE S1.P (A INTEGER)", "CREATE TABLE S1.D (A INTEGER)", "CREATE TABLE S1.V (A INTEGER)",
          "CREATE TABLE S1.LT (A CHAR(3), D DATE)", "CREATE USER U WITH DBMS PASSWORD 'pw' FOR USER",
          "GRANT INSERT ON TABLE S2.R TO U", "GRANT INSERT ON TABLE S2.T TO U", "GRANT INSERT ON TABLE S1.P TO U",
          "GRANT INSERT ON TABLE S1.D TO U", "GRANT INSERT ON TABLE S1.V TO U", "GRANT INSERT ON TABLE S1.LT TO U"})
      ASSERT_EQ(Run(*setup, sql), "") << sql;
  }
  struct TCase {
    // The other program's DDL; the statement decided before it and what
    // refuses it after (none for a change that leaves it as it was).
    const char* ddl;
    const char* decided;
    const char* refusal;
  };
  const std::vector<TCase> cases = {
      {"CREATE TABLE S1.H (A INTEGER)", "INSERT INTO S1.P VALUES (1)", nullptr},
      // String literals, whose columns' types the decision reads.
      {"CREATE TABLE S1.G (A INTEGER)", "INSERT INTO S1.LT VALUES ('abc', '2024-02-29')", nullptr},
      {"REVOKE INSERT ON TABLE S1.P FROM U", "INSERT INTO S1.P VALUES (1)", "JYP3511E"},
      {"DROP TABLE S1.D", "INSERT INTO S1.D VALUES (1)", "JYP7202E"},
      {"ALTER TABLE S1.V ADD (B INTEGER)", "INSERT INTO S1.V VALUES (1)", "JYP9029E"}};
  int written = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ddl);
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t child = ::fork();
    if (child == 0) {
      if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(2);
      auto other = Open();
      other->Database().transaction();
      std::string failure = Run(*other, c.ddl);
      other->Committing();
      if (failure.empty() && !other->Database().commit())
        failure = other->TransactionErrorText(other->Database().lastError(), "COMMIT");
      if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
      ::_exit(failure.empty() ? 0 : 1);
    }
    ASSERT_TRUE(steps.AwaitChild());
    auto rows = symfoware::OpenStandinSession("ORVTEST", "U", "pw");
    sqlite3_busy_timeout(symfoware::SqliteHandle(rows->Database()), kWaitMillis);
    // Decided, and committed, in a transaction before.
    ASSERT_TRUE(rows->Database().transaction());
    EXPECT_EQ(Run(*rows, c.decided), "");
    EXPECT_TRUE(rows->Database().commit());
    ASSERT_TRUE(rows->Database().transaction());
    EXPECT_EQ(Run(*rows, "INSERT INTO S2.R VALUES (1)"), "");
    EXPECT_EQ(Run(*rows, "INSERT INTO S2.T VALUES (1)"), "");
    ++written;
    steps.TellChild();
    EXPECT_TRUE(TChildSteps::EndedWell(child)) << "the other program's DDL did not commit";
    const std::string refused = Run(*rows, c.decided);
    if (c.refusal) {
      EXPECT_EQ(refused.rfind(symfoware::StandinMessage(c.refusal), 0), 0u) << refused;
    } else {
      EXPECT_EQ(refused, "");
    }
    EXPECT_EQ(TransactionState(*rows), SQLITE_TXN_WRITE);
    // Followed beside the transaction too: it holds no read of the catalogue.
    EXPECT_EQ(sqlite3_txn_state(symfoware::SqliteHandle(rows->Database()), "RDBII_SYSTEM"), SQLITE_TXN_NONE);
    rows->Committing();
    EXPECT_TRUE(rows->Database().commit());
  }
  auto check = Open();
  EXPECT_EQ(testing_odbc::DirectQuery(*check, "SELECT (SELECT COUNT(*) FROM S2.R), (SELECT COUNT(*) FROM S2.T)"),
            (std::vector<std::vector<std::string>>{{std::to_string(written), std::to_string(written)}}));
  EXPECT_EQ(testing_odbc::DirectQuery(*check, "SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S1' "
                                              "AND TABLE_NAME IN ('H', 'D') ORDER BY 1"),
            (std::vector<std::vector<std::string>>{{"H"}}));
  EXPECT_EQ(Run(*check, "INSERT INTO S1.V VALUES (1, 2)"), "");
}

// Program A's queries of the catalogue alone (named with its schema and
// through a view without one), in a transaction that has written rows,
// answer as the session's own connection does outside one: the same
// fields, rows, LIKE and refusal. One read to its end and one left open
// hold nothing once A is idle, so program B's CREATE TABLE, GRANT and
// DROP commit within the server's wait; the open result still gives the
// rows it stood for, a query joining a table of a schema sees A's rows,
// and those commit after, also with a result read beside left open. Once
// an administrator ends A with such a result open (its next statement
// told so), B's DDL commits while A is busy elsewhere.
TEST_F(SessionLocks, CatalogueQueriesOfATransactionWithRowsLeaveTheCatalogueToAnotherProgramsDdl) {
  {
    auto setup = Open();
    for (const char* sql : {"CREATE SCHEMA S2", "CREATE TABLE S2.R (A INTEGER)", "CREATE TABLE S1.P (A INTEGER)",
                            "CREATE TABLE S1.X (A INTEGER)"})
      ASSERT_EQ(Run(*setup, sql), "") << sql;
  }
  const char kListed[] =
      "SELECT TABLE_NAME, TABLE_TYPE FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S1' ORDER BY TABLE_NAME";
  const std::vector<const char*> reads = {
      kListed,
      "SELECT OWNER, TABLE_NAME FROM ALL_TABLES WHERE OWNER = 'S1' ORDER BY TABLE_NAME",
      "SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME LIKE 'l%' OR TABLE_NAME LIKE 'P%'",
      "SELECT COUNT(*), MAX(TABLE_CODE), MIN(SCHEMA_NAME) FROM RDBII_SYSTEM.RDBII_TABLE",
      "SELECT * FROM RDBII_SYSTEM.STANDIN_PASSWORD"};
  const std::vector<const char*> ddl = {"CREATE TABLE S1.N (A INTEGER)", "GRANT SELECT ON TABLE S1.L TO PUBLIC",
                                        "DROP TABLE S1.X"};
  const char kAfterTheEnd[] = "DROP TABLE S1.N";
  const auto catalogueHeld = [](platform::SqlSession& session) {
    return sqlite3_txn_state(symfoware::SqliteHandle(session.Database()), "RDBII_SYSTEM") != SQLITE_TXN_NONE;
  };
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    if (!steps.AwaitParent()) ::_exit(2);
    auto other = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    std::string failure;
    const auto commit = [&](const char* sql) {
      other->Database().transaction();
      failure = Run(*other, sql);
      other->Committing();
      if (failure.empty() && !other->Database().commit())
        failure = other->TransactionErrorText(other->Database().lastError(), "COMMIT");
      if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
    };
    for (const char* sql : ddl)
      if (failure.empty()) commit(sql);
    if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(2);
    if (failure.empty()) commit(kAfterTheEnd);
    ::_exit(steps.TellParent() && failure.empty() ? 0 : 1);
  }
  // Traced, its plans read as the statements run.
  const QDir trace(QString::fromStdString(odbc_.Path("trace")));
  ASSERT_TRUE(QDir().mkpath(trace.path()));
  // The server's own wait, as a program has it.
  auto a = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  std::vector<testing_odbc::TAnswer> alone;
  for (const char* sql : reads) alone.push_back(testing_odbc::AnswerOf(*a, sql, testing_odbc::TRunBy::Opened));
  EXPECT_EQ(alone.front().rows, (std::vector<std::vector<std::string>>{{"L", "BS"}, {"P", "BS"}, {"X", "BS"}}));
  EXPECT_NE(alone.back().error.find("JYP"), std::string::npos) << alone.back().error;
  ASSERT_TRUE(a->Database().transaction());
  ASSERT_EQ(Run(*a, "INSERT INTO S2.R VALUES (1)"), "");
  // Left open on its first row, as a grid shows the first rows.
  const std::string openedText = a->Rewrite(kListed);
  std::optional<platform::SqlSession::OpenedRows> opened = a->OpenRows(kListed, openedText);
  ASSERT_TRUE(opened);
  std::vector<std::vector<std::string>> openRows;
  std::vector<platform::SqlTextValue> row;
  const auto readOpen = [&] {
    if (!opened->cursor->Next(row)) return false;
    openRows.emplace_back();
    for (const platform::SqlTextValue& value : row) openRows.back().push_back(value.value_or("NULL"));
    return true;
  };
  ASSERT_TRUE(readOpen());
  for (size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE(reads[i]);
    EXPECT_EQ(testing_odbc::AnswerOf(*a, reads[i], testing_odbc::TRunBy::Opened), alone[i]);
    EXPECT_FALSE(catalogueHeld(*a));
    const std::vector<symfoware::TJournalEntry> journal = symfoware::StatementJournal();
    EXPECT_TRUE(!journal.empty() && journal.back().Statement == reads[i] && journal.back().Error == alone[i].error);
  }
  // B's DDL while A is idle in its event loop, its result open.
  steps.TellChild();
  ASSERT_TRUE(steps.AwaitChildWhile([] { QCoreApplication::processEvents(); }));
  while (readOpen()) {
  }
  EXPECT_EQ(openRows, alone.front().rows);
  a->StatementDone();
  // Beside the transaction as the catalogue is now committed.
  auto check = Open();
  for (const char* sql : reads) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(testing_odbc::AnswerOf(*a, sql, testing_odbc::TRunBy::Opened),
              testing_odbc::AnswerOf(*check, sql, testing_odbc::TRunBy::Opened));
    EXPECT_FALSE(catalogueHeld(*a));
  }
  // Left open while the transaction goes on to write the catalogue
  // itself: its commit is not kept waiting by it.
  const testing_odbc::TAnswer now = testing_odbc::AnswerOf(*check, kListed, testing_odbc::TRunBy::Opened);
  opened = a->OpenRows(kListed, a->Rewrite(kListed));
  ASSERT_TRUE(opened);
  openRows.clear();
  ASSERT_TRUE(readOpen());
  // A join with a table of a schema reads the transaction's own rows.
  EXPECT_EQ(testing_odbc::AnswerOf(*a, "SELECT T.TABLE_NAME, (SELECT COUNT(*) FROM S2.R) FROM "
                                       "RDBII_SYSTEM.RDBII_TABLE T WHERE T.SCHEMA_NAME = 'S2'",
                                   testing_odbc::TRunBy::Opened)
                .rows,
            (std::vector<std::vector<std::string>>{{"R", "1"}}));
  EXPECT_EQ(Run(*a, "CREATE TABLE S2.Q (A INTEGER)"), "");
  a->Committing();
  EXPECT_TRUE(a->Database().commit()) << a->TransactionErrorText(a->Database().lastError(), "COMMIT");
  while (readOpen()) {
  }
  EXPECT_EQ(openRows, now.rows);
  a->StatementDone();
  // Ended by an administrator, its result read beside left open: that
  // result lets go of the catalogue as the transaction goes, and B's DDL
  // commits while A is not even idle in its event loop.
  ASSERT_TRUE(a->Database().transaction());
  ASSERT_EQ(Run(*a, "INSERT INTO S2.R VALUES (2)"), "");
  opened = a->OpenRows(kListed, a->Rewrite(kListed));
  ASSERT_TRUE(opened);
  openRows.clear();
  ASSERT_TRUE(readOpen());
  std::optional<symfoware::TLiveSession> live;
  for (const symfoware::TLiveSession& session : symfoware::LiveSessions(odbc_.Path("ORVTEST")))
    if (session.Pid == ::getpid() && session.Written.count({"S2", "R"})) live = session;
  ASSERT_TRUE(live);
  ASSERT_TRUE(symfoware::RequestEnd(odbc_.Path("ORVTEST"), *live));
  EXPECT_EQ(Run(*a, "SELECT COUNT(*) FROM S2.R"), symfoware::StandinMessage(symfoware::kEndedByAdministrator));
  steps.TellChild();
  EXPECT_TRUE(steps.AwaitChild());
  EXPECT_TRUE(TChildSteps::EndedWell(child)) << "the other program's DDL did not commit";
  while (readOpen()) {
  }
  EXPECT_EQ(openRows, now.rows);
  EXPECT_EQ(testing_odbc::DirectQuery(*check, "SELECT COUNT(*) FROM S2.R"),
            (std::vector<std::vector<std::string>>{{"1"}}));
  // Each read is traced alike wherever it ran: outside the transaction,
  // beside it, and by the other session.
  std::map<std::string, std::set<QString>> traced;
  for (const QString& name : trace.entryList(QDir::Files)) {
    QFile file(trace.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QRegularExpression("Total Time   : \\d\\d:\\d\\d:\\d\\d\\(\\d\\d\\d\\)"), "");
    for (const QString& record : text.split(QStringLiteral("SQL TRACE END\r\n")))
      for (const char* sql : reads)
        if (record.startsWith(QStringLiteral("SQL statement :\r\n") + sql + QStringLiteral("\r\n")))
          traced[sql].insert(record);
  }
  for (const char* sql : reads) EXPECT_EQ(traced[sql].size(), 1u) << sql;
}

// Decisions in a transaction that has written rows follow the session's
// own DDL: committed before the transaction (read beside it, where that is
// committed) and made in it after the rows (read in the transaction, which
// alone sees it): a value longer than the new column is refused, one that
// fits is written.
TEST_F(SessionLocks, ATransactionWithRowsDecidesFromTheSessionsOwnDdl) {
  auto session = Open();
  for (const char* sql : {"CREATE SCHEMA S2", "CREATE TABLE S2.R (A INTEGER)"}) ASSERT_EQ(Run(*session, sql), "") << sql;
  for (const bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "made in the transaction" : "committed before it");
    const std::string table = inTransaction ? "S2.N2" : "S2.N1";
    const std::string ddl = "CREATE TABLE " + table + " (A CHAR(2))";
    if (!inTransaction) {
      ASSERT_EQ(Run(*session, ddl), "");
    }
    ASSERT_TRUE(session->Database().transaction());
    EXPECT_EQ(Run(*session, "INSERT INTO S2.R VALUES (1)"), "");
    if (inTransaction) {
      ASSERT_EQ(Run(*session, ddl), "");
    }
    const std::string refused = Run(*session, "INSERT INTO " + table + " VALUES ('abc')");
    EXPECT_EQ(refused.rfind(symfoware::StandinMessage("JYP5013E"), 0), 0u) << refused;
    EXPECT_EQ(Run(*session, "INSERT INTO " + table + " VALUES ('ab')"), "");
    session->Committing();
    EXPECT_TRUE(session->Database().commit());
  }
  EXPECT_EQ(testing_odbc::DirectQuery(*session, "SELECT (SELECT COUNT(*) FROM S2.N1), (SELECT COUNT(*) FROM S2.N2), "
                                                "(SELECT COUNT(*) FROM S2.R)"),
            (std::vector<std::vector<std::string>>{{"1", "1", "2"}}));
}

// DDL changing a table's definition, by a user without a schema of its
// own, in a transaction that has written rows, refused for naming a table
// without a schema: it holds nothing once refused. A second program refused
// alike beside it, another program's DDL commits at once; the rows written
// before stay and the catalogue is as it was.
TEST_F(SessionLocks, DdlOfABareTableByAUserWithoutASchemaHoldsNothingOnceRefused) {
  {
    auto setup = Open();
    for (const char* sql : {"CREATE SCHEMA S2", "CREATE SCHEMA S3", "CREATE TABLE S2.R (A INTEGER)",
                            "CREATE INDEX S1.L.WX KEY(A)"})
      ASSERT_EQ(Run(*setup, sql), "") << sql;
  }
  struct TCase {
    const char* ddl;
    const char* code;
    const char* unchanged;  // goes through on the catalogue as it was, then undone
    const char* undo;
  };
  constexpr const char* kNoTable = "JYP7202E";
  constexpr const char* kNoObject = "JYP9003E";
  const std::vector<TCase> cases = {
      {"ALTER TABLE L ADD (B INTEGER)", kNoTable, "ALTER TABLE S1.L ADD (B INTEGER)", "ALTER TABLE S1.L DROP (B)"},
      {"DROP TABLE L", kNoTable, "INSERT INTO S1.L VALUES (3)", "DELETE FROM S1.L WHERE A = 3"},
      {"CREATE INDEX WZ ON L (A)", kNoTable, "CREATE INDEX S1.L.WZ KEY(A)", "DROP INDEX S1.L.WZ"},
      {"CREATE INDEX L.WZ KEY(A)", kNoTable, "CREATE INDEX S1.L.WZ KEY(A)", "DROP INDEX S1.L.WZ"},
      {"DROP INDEX L.WX", kNoObject, "DROP INDEX S1.L.WX", "CREATE INDEX S1.L.WX KEY(A)"},
      // The table is there, its index is not.
      {"DROP INDEX S1.L.NONE", kNoObject, "CREATE INDEX S1.L.NONE KEY(A)", "DROP INDEX S1.L.NONE"},
  };
  constexpr const char* kRows = "INSERT INTO S2.R VALUES (1)";
  // Of a schema neither program writes.
  constexpr const char* kOtherDdl = "CREATE TABLE S3.K (A INTEGER)";
  int written = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ddl);
    TChildSteps steps;
    ASSERT_TRUE(steps.Ready());
    const pid_t child = Holder(steps, {"INSERT INTO S1.L VALUES (2)", std::string("!") + c.ddl}, TOnWait::HoldOn);
    ASSERT_TRUE(steps.AwaitChild());
    auto session = Open();
    ASSERT_TRUE(session->Database().transaction());
    EXPECT_EQ(Run(*session, kRows), "");
    ++written;
    const std::string refused = Run(*session, c.ddl);
    EXPECT_EQ(refused.rfind(symfoware::StandinMessage(c.code), 0), 0u) << refused;
    EXPECT_EQ(Run(*Open(), kOtherDdl), "");
    EXPECT_EQ(TransactionState(*session), SQLITE_TXN_WRITE);
    session->Committing();
    EXPECT_TRUE(session->Database().commit());
    steps.TellChild();
    EXPECT_TRUE(TChildSteps::EndedWell(child));
    auto check = Open();
    EXPECT_EQ(testing_odbc::DirectQuery(*check, "SELECT COUNT(*) FROM S2.R").at(0).at(0), std::to_string(written));
    for (const char* sql : {c.unchanged, c.undo, "DROP TABLE S3.K"}) EXPECT_EQ(Run(*check, sql), "") << sql;
  }
}

// An index statement refused for its name, its keys or its user's rights,
// in a transaction that has written rows, holds nothing once refused:
// another program's DDL commits at once. It is refused in the words it is
// refused in outside a transaction; the rows written before stay and the
// catalogue's indexes are as they were.
TEST_F(SessionLocks, AnIndexRefusedInATransactionWithRowsHoldsNothing) {
  {
    auto setup = Open();
    for (const char* sql : {"CREATE SCHEMA S2", "CREATE SCHEMA S3", "CREATE TABLE S2.R (A INTEGER)",
                            "CREATE INDEX S1.L.WX KEY(A)", "CREATE USER U WITH DBMS PASSWORD 'pw' FOR USER",
                            "GRANT INSERT ON TABLE S2.R TO U"})
      ASSERT_EQ(Run(*setup, sql), "") << sql;
  }
  struct TCase {
    const char* user;
    const char* ddl;
  };
  constexpr const char* kAdmin = "ADMIN";
  // Has no right on S1.L.
  constexpr const char* kUser = "U";
  const std::vector<TCase> cases = {
      // The name is taken: on the table, on another schema's table, by a table.
      {kAdmin, "CREATE INDEX S1.L.WX KEY(A)"},
      {kAdmin, "CREATE INDEX S1.WX ON L (A)"},
      {kAdmin, "CREATE INDEX S2.R.WX KEY(A)"},
      {kAdmin, "CREATE INDEX S1.L.L KEY(A)"},
      {kAdmin, "CREATE INDEX S1.L ON L (A)"},
      // A key the table has no column for.
      {kAdmin, "CREATE INDEX S1.L.WY KEY(B)"},
      {kAdmin, "CREATE INDEX S1.WY ON L (B)"},
      // Keys and forms the stand-in refuses.
      {kAdmin, "CREATE INDEX S1.L.WY KEY(B + 1)"},
      {kAdmin, "CREATE INDEX S1.L.WY KEY(CURRENT_DATE)"},
      {kAdmin, "CREATE INDEX S1.WY ON L (B + 1)"},
      {kAdmin, "CREATE UNIQUE INDEX S1.WY ON L (A)"},
      // No right to index another user's table.
      {kUser, "CREATE INDEX S1.L.WY KEY(A)"},
      {kUser, "CREATE INDEX S1.WY ON L (A)"},
  };
  constexpr const char* kRows = "INSERT INTO S2.R VALUES (1)";
  // Of a schema neither program writes.
  constexpr const char* kOtherDdl = "CREATE TABLE S3.K (A INTEGER)";
  constexpr const char* kIndexes = "SELECT TABLE_CODE, INDEX_DSO_NAME FROM RDBII_SYSTEM.RDBII_INDEX ORDER BY 1, 2";
  const std::vector<std::vector<std::string>> indexes = testing_odbc::DirectQuery(*Open(), kIndexes);
  int written = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ddl);
    auto session = symfoware::OpenStandinSession("ORVTEST", c.user, c.user == kUser ? "pw" : "secret");
    sqlite3_busy_timeout(symfoware::SqliteHandle(session->Database()), kWaitMillis);
    const std::string alone = Run(*session, c.ddl);
    EXPECT_EQ(alone.rfind(symfoware::StandinMessage("JYP"), 0), 0u) << alone;
    ASSERT_TRUE(session->Database().transaction());
    EXPECT_EQ(Run(*session, kRows), "");
    ++written;
    EXPECT_EQ(Run(*session, c.ddl), alone);
    for (const char* schema : {"RDBII_SYSTEM", "S1"})
      EXPECT_EQ(sqlite3_txn_state(symfoware::SqliteHandle(session->Database()), schema), SQLITE_TXN_NONE) << schema;
    EXPECT_EQ(Run(*Open(), kOtherDdl), "");
    EXPECT_EQ(TransactionState(*session), SQLITE_TXN_WRITE);
    session->Committing();
    EXPECT_TRUE(session->Database().commit());
    auto check = Open();
    EXPECT_EQ(testing_odbc::DirectQuery(*check, "SELECT COUNT(*) FROM S2.R").at(0).at(0), std::to_string(written));
    EXPECT_EQ(testing_odbc::DirectQuery(*check, kIndexes), indexes);
    EXPECT_EQ(Run(*check, "DROP TABLE S3.K"), "");
  }
}

// An index statement that nothing refused when it was read, in a
// transaction that has written rows, is refused as it is made when another
// program made an index of its name meanwhile: that program committed
// while it waited for the catalogue.
TEST_F(SessionLocks, AnIndexNamedMeanwhileByAnotherProgramIsRefusedAsItIsMade) {
  {
    auto setup = Open();
    for (const char* sql : {"CREATE SCHEMA S2", "CREATE SCHEMA S3", "CREATE TABLE S2.R (A INTEGER)",
                            "CREATE TABLE S3.T (A INTEGER)"})
      ASSERT_EQ(Run(*setup, sql), "") << sql;
  }
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  // An index's name is the database's one: one on another schema's table
  // takes it. The other program commits only once it sees this one wait,
  // which it does for the catalogue after reading the statement beside.
  const pid_t child = Holder(steps, {"CREATE INDEX S3.T.WZ KEY(A)"});
  ASSERT_TRUE(steps.AwaitChild());
  // Waiting as a program's session waits.
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  ASSERT_TRUE(session->Database().transaction());
  EXPECT_EQ(Run(*session, "INSERT INTO S2.R VALUES (1)"), "");
  const std::string refused = Run(*session, "CREATE INDEX S1.L.WZ KEY(A)");
  steps.TellChild();
  EXPECT_TRUE(TChildSteps::EndedWell(child)) << "the other program did not commit while this one waited";
  EXPECT_EQ(refused, symfoware::StandinMessage("JYP9011E 同じ名前のDSOが既に定義されています: WZ"));
  EXPECT_EQ(TransactionState(*session), SQLITE_TXN_WRITE);
  session->Committing();
  EXPECT_TRUE(session->Database().commit());
  auto check = Open();
  EXPECT_EQ(testing_odbc::DirectQuery(*check, "SELECT (SELECT COUNT(*) FROM S2.R), (SELECT COUNT(*) FROM "
                                              "RDBII_SYSTEM.RDBII_INDEX WHERE INDEX_DSO_NAME = 'WZ')"),
            (std::vector<std::vector<std::string>>{{"1", "1"}}));
}

}  // namespace
