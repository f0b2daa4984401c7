#include "standin/symfoware/session/standin.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <optional>

#include "odbc_fixture.h"
#include "session_script.h"
#include "platform/odbcenv.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/access/tablelock.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/values/lengthcheck.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Runs a statement as orv would: rewritten by the session, values bound
// by position.
Rows Query(platform::SqlSession& session, const std::string& sql, const std::vector<QVariant>& values = {}) {
  QSqlQuery q(session.Database());
  std::string text = session.Rewrite(sql);
  // Done as the program says it is, failed or not: the statement's locks go with it.
  const auto done = qScopeGuard([&session] { session.StatementDone(); });
  if (!q.prepare(QString::fromStdString(text)))
    throw platform::SqlError(platform::SqlErrorText(q.lastError()));
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) throw platform::SqlError(platform::SqlErrorText(q.lastError()));
  Rows rows;
  while (q.next()) {
    std::vector<std::string> row;
    for (int i = 0; i < q.record().count(); ++i) row.push_back(q.value(i).toString().toStdString());
    rows.push_back(row);
  }
  return rows;
}

void Exec(platform::SqlSession& session, const std::string& sql) {
  std::string text = session.Rewrite(sql);
  if (session.Intercept(text)) return;
  Query(session, sql);
}

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::SqlError& e) {
    return e.what();
  }
  return "";
}

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override { odbc_.CreateStandin("ADMIN", "secret"); }
  testing_odbc::OdbcFixture odbc_;
};

TEST_F(StandinTest, LogsOnThroughTheDataSourceAndServesTheCatalogue) {
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  EXPECT_EQ(
      Query(*session, "SELECT TRIM(DB_NAME) FROM RDBII_SYSTEM.RDBII_DATABASE WITH OPTION LOCK_MODE(NO LOCK)"),
      (Rows{{"ORVTEST"}}));
  EXPECT_EQ(Query(*session, "SELECT TRIM(USER_NAME) FROM RDBII_SYSTEM.USERS WHERE TRIM(USER_NAME) = :USER_ID",
                  {"ADMIN"}),
            (Rows{{"ADMIN"}}));
  // Level probes: the dictionary lists the level-10 and level-11 tables,
  // and the system parameter of level 11 exists.
  for (const char* table : {"RDBII_TABLE_EX", "RDBII_LOGMNG"})
    EXPECT_EQ(Query(*session,
                    "SELECT 1 FROM RDBII_SYSTEM.RDBII_TABLE WHERE DB_NAME = 'RDBII_DICTIONARY' AND "
                    "TRIM(TABLE_NAME) = :TABLE",
                    {table})
                  .size(),
              1u)
        << table;
  EXPECT_EQ(Query(*session, "SELECT 1 FROM RDBII_SYSTEM.RDBII_SYS_PRM WHERE PARAMETER_NAME = :P",
                  {"CHOOSE_TID_UNION"})
                .size(),
            1u);
  EXPECT_EQ(
      Query(*session,
            "SELECT DISTINCT TRIM(OBJECT_NAME) FROM RDBII_SYSTEM.RDBII_OBJECT WHERE OBJECT_ID = '2' AND "
            "DB_NAME = 'ORVTEST' ORDER BY 1"),
      (Rows{{"DBSPACE1"}}));
  EXPECT_EQ(Query(*session, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_ASSISTTABLE"), (Rows{{"1"}}));
}

// Runs a statement as orv's query does: rewritten, run, then told to the
// session, which journals and traces it.
void Traced(platform::SqlSession& session, const std::string& sql) {
  const std::string text = session.Rewrite(sql);
  try {
    if (session.Intercept(text)) return;
  } catch (const platform::SqlError&) {
    return;  // a failed statement is traced all the same
  }
  QSqlQuery q(session.Database());
  q.exec(QString::fromStdString(text));
  session.Executed(sql, {}, q);
}

TEST_F(StandinTest, ATracedDataSourceWritesARecordPerStatementOnceItsFolderExists) {
  const QDir trace(QString::fromStdString(odbc_.Path("trace")));
  {
    auto untraced = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    Traced(*untraced, "SELECT 1");
    // The tables below are named without a schema: the logon user's.
    Traced(*untraced, "CREATE SCHEMA ADMIN");
  }
  EXPECT_FALSE(trace.exists()) << "no folder, no trace";
  ASSERT_TRUE(QDir().mkpath(trace.path()));
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  Traced(*session, "CREATE TABLE T (A INTEGER, B INTEGER)");
  Traced(*session, "CREATE INDEX IX_B ON T (B)");
  Traced(*session, "SELECT A\r\n  FROM T WHERE B = 1");
  Traced(*session, "DROP DSO NONE CASCADE");
  Traced(*session, "SELECT A FROM T WHERE A = 1");
  const QStringList files = trace.entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  QFile file(trace.filePath(files[0]));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(file.readAll());
  text.replace(QRegularExpression("Total Time   : \\d\\d:\\d\\d:\\d\\d\\(\\d\\d\\d\\)"), "Total Time   : T");
  const std::string record = "SQL statement :\r\n%1\r\nTotal Time   : T\r\n%2SQL TRACE END\r\n";
  auto expected = [&](const char* sql, const char* more = "") {
    return QString::fromStdString(record).arg(sql, more);
  };
  EXPECT_EQ(text.toStdString(), (expected("CREATE TABLE T (A INTEGER, B INTEGER)") +
                                 expected("CREATE INDEX IX_B ON T (B)") +
                                 expected("SELECT A\r\n  FROM T WHERE B = 1", "    index dso name IX_B\r\n") +
                                 expected("DROP DSO NONE CASCADE") + expected("SELECT A FROM T WHERE A = 1"))
                                    .toStdString());
}

TEST_F(StandinTest, RefusesAWrongPasswordOrUserWithTheDriversMessage) {
  for (auto [user, password] :
       {std::pair{"ADMIN", "wrong"}, std::pair{"NOBODY", "secret"}, std::pair{"ADMIN", ""}}) {
    std::string message = ErrorOf([&] { symfoware::OpenStandinSession("ORVTEST", user, password); });
    EXPECT_NE(message.find("利用者名またはパスワードが誤っています"), std::string::npos)
        << user << "/" << password;
    EXPECT_EQ(message.rfind("[Symfoware Stand-in]", 0), 0u);
  }
  // An unquoted name typed in lower case finds the user.
  EXPECT_NO_THROW(symfoware::OpenStandinSession("ORVTEST", "admin", "secret"));
  EXPECT_NE(ErrorOf([] { symfoware::OpenStandinSession("NOFOLDER", "ADMIN", "secret"); }).find("NOFOLDER"),
            std::string::npos);
}

TEST_F(StandinTest, CreatesNineSchemasAndRefusesTheTenth) {
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  ASSERT_TRUE(session->Database().transaction());
  for (int i = 1; i <= symfoware::kMaxUserSchemas; ++i) Exec(*session, "CREATE SCHEMA S" + std::to_string(i));
  std::string message = ErrorOf([&] { Exec(*session, "CREATE SCHEMA S10"); });
  EXPECT_NE(message.find("9個まで"), std::string::npos) << message;
  EXPECT_NE(ErrorOf([&] { Exec(*session, "CREATE SCHEMA S1"); }).find("S1"), std::string::npos);
  ASSERT_TRUE(session->Database().commit());

  EXPECT_EQ(Query(*session,
                  "SELECT TRIM(A.SCHEMA_NAME) FROM RDBII_SYSTEM.SCHEMATA A LEFT OUTER JOIN "
                  "RDBII_SYSTEM.RDBII_DATABASE B ON A.DB_CODE = B.DB_CODE WHERE TRIM(B.DB_NAME) = :DATABASE "
                  "AND TRIM(A.SCHEMA_OWNER) = :OWNER ORDER BY 1",
                  {"ORVTEST", "ADMIN"})
                .size(),
            9u);
  // A new logon attaches every schema again.
  session.reset();
  auto again = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  testing_odbc::RunDdl(*again, "CREATE TABLE S9.T (A INTEGER)");
  EXPECT_EQ(Query(*again, "SELECT COUNT(*) FROM S9.T"), (Rows{{"0"}}));
}

// Runs a statement and describes what it made, as the program runs it.
void ExecDescribed(platform::SqlSession& session, const std::string& sql) {
  const std::string text = session.Rewrite(sql);
  if (session.Intercept(text)) return;
  QSqlQuery q(session.Database());
  if (!q.exec(QString::fromStdString(text))) throw platform::SqlError(session.ErrorText(q));
  session.Executed(sql, {}, q);
}

// Each CREATE, reported to the session, describes what it made.
TEST_F(StandinTest, DescribesNewTablesViewsAndIndexesWithSymfowareCodes) {
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  Exec(*session, "CREATE SCHEMA S1");
  ExecDescribed(*session,
                "CREATE TABLE S1.T1 (C1 CHAR(10) NOT NULL, C2 INTEGER DEFAULT 0, C3 DECIMAL(7,2), C4 NCHAR "
                "VARYING(20), "
                "C5 TIMESTAMP, PRIMARY KEY (C1))");
  ExecDescribed(*session, "CREATE INDEX S1.I1 ON T1 (C2, C3)");
  ExecDescribed(*session, "CREATE VIEW S1.V1 AS SELECT C1, C2 FROM T1");

  EXPECT_EQ(Query(*session,
                  "SELECT TRIM(TABLE_NAME), TABLE_TYPE, TABLE_OWNER FROM RDBII_SYSTEM.RDBII_TABLE "
                  "WHERE DB_NAME = 'ORVTEST' ORDER BY TABLE_NAME"),
            (Rows{{"T1", "BS", "ADMIN"}, {"V1", "VW", "ADMIN"}}));
  EXPECT_EQ(
      Query(*session,
            "SELECT C.COLUMN_NAME, C.ORDINAL_POSITION, C.DATA_TYPE, C.CHAR_MAX_LENGTH, C.NUMERIC_PRECISION, "
            "C.NUMERIC_SCALE, C.NULLABLE, C.DEFAULT_VALUE FROM RDBII_SYSTEM.RDBII_COLUMN C, "
            "RDBII_SYSTEM.RDBII_TABLE T WHERE C.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'T1' "
            "ORDER BY C.COLUMN_CODE"),
      (Rows{{"C1", "1", "CH", "10", "", "", "NO", "NULL"},
            {"C2", "2", "IN", "", "", "", "YES", "0"},
            {"C3", "3", "DE", "", "7", "2", "YES", "NULL"},
            {"C4", "4", "NV", "20", "", "", "YES", "NULL"},
            {"C5", "5", "TM", "", "", "", "YES", "NULL"}}));
  // Primary key and index key columns, and the codes unique across kinds.
  EXPECT_EQ(
      Query(*session,
            "SELECT B.LIST_TYPE, C.COLUMN_NAME, B.ORDINAL_POSITION FROM RDBII_SYSTEM.RDBII_COLUMN_USAGE B, "
            "RDBII_SYSTEM.RDBII_COLUMN C WHERE B.TABLE_CODE = C.TABLE_CODE AND B.COLUMN_CODE = C.COLUMN_CODE "
            "ORDER BY B.LIST_TYPE, B.ORDINAL_POSITION"),
      (Rows{{"I", "C2", "1"}, {"I", "C3", "2"}, {"U", "C1", "1"}}));
  EXPECT_EQ(Query(*session, "SELECT TRIM(INDEX_DSO_NAME) FROM RDBII_SYSTEM.RDBII_INDEX"), (Rows{{"I1"}}));
  EXPECT_EQ(Query(*session,
                  "SELECT COUNT(*) - COUNT(DISTINCT CODE) FROM ("
                  "SELECT TABLE_CODE CODE FROM RDBII_SYSTEM.RDBII_TABLE UNION ALL "
                  "SELECT COLUMN_CODE FROM RDBII_SYSTEM.RDBII_COLUMN UNION ALL "
                  "SELECT INDEX_DSO_CODE FROM RDBII_SYSTEM.RDBII_INDEX UNION ALL "
                  "SELECT CONSTRAINT_CODE FROM RDBII_SYSTEM.RDBII_CONSTRAINT UNION ALL "
                  "SELECT SCHEMA_CODE FROM RDBII_SYSTEM.RDBII_SCHEMA UNION ALL "
                  "SELECT USER_CODE FROM RDBII_SYSTEM.RDBII_USER)"),
            (Rows{{"0"}}));
  EXPECT_EQ(Query(*session, "SELECT DESC_VALUE FROM RDBII_SYSTEM.RDBII_DESCRIPTION WHERE DESC_TYPE = 'V'"),
            (Rows{{"SELECT C1, C2 FROM T1"}}));
}

// A large script builds in one transaction with each run of new objects
// described once: 3000 tables took minutes when every statement committed
// and looked at every object made before it. Its LOCK TABLE holds as in
// any session, though the set-up's statements take no table locks.
TEST(SetupTool, ALargeScriptBuildsQuicklyAndDescribesEveryObject) {
  QTemporaryDir dir;
  const QString script = dir.filePath("big.sql");
  constexpr int kTables = 3000;
  {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CREATE SCHEMA S1;\n");
    for (int i = 0; i < kTables; ++i) {
      file.write(QString("CREATE TABLE S1.T%1 (ID INTEGER NOT NULL PRIMARY KEY, NAME CHAR(20));\n").arg(i).toUtf8());
      if (i % 1000 == 0)  // a statement that reads the catalogue between the tables
        file.write(QString("INSERT INTO RDBII_SYSTEM.RDBII_COMMENT SELECT DB_CODE, SCHEMA_CODE, TABLE_CODE, 0, 0, "
                           "'TV', 'first' FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'T%1';\n")
                       .arg(i)
                       .toUtf8());
    }
    file.write("LOCK TABLE S1.T0 IN EXCLUSIVE MODE;\nCREATE INDEX S1.IX0 ON T0 (NAME);\n");
  }
  QElapsedTimer timer;
  timer.start();
  QProcess setup;
  setup.start(QStringLiteral(TEST_BINARY_DIR "/standin/symfoware/symfoware-setup"),
              {dir.filePath("odbc"), "BIG", dir.filePath("BIG"), script, "ADMIN/secret"});
  ASSERT_TRUE(setup.waitForFinished(120000));
  ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
  EXPECT_LT(timer.elapsed(), 60000);
  auto session = symfoware::OpenStandinFolder(dir.filePath("BIG").toStdString(), "ADMIN", "secret");
  EXPECT_EQ(Query(*session, "SELECT COUNT(*), COUNT(DISTINCT TABLE_CODE) FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S1'"),
            (Rows{{"3000", "3000"}}));
  EXPECT_EQ(Query(*session, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_COLUMN"), (Rows{{"6000"}}));
  EXPECT_EQ(Query(*session, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_COMMENT WHERE COMMENT_VALUE = 'first'"),
            (Rows{{"3"}}));
  EXPECT_EQ(Query(*session, "SELECT TRIM(INDEX_DSO_NAME) FROM RDBII_SYSTEM.RDBII_INDEX"), (Rows{{"IX0"}}));
}

// NEXT_OBJECT_CODE() of a script and the objects its DDL makes draw on one
// counter, whichever comes first and however many codes a statement takes:
// no two catalogue objects share a code, and the data source hands out
// none of them again.
TEST(SetupTool, ScriptAndDdlDrawObjectCodesFromOneCounter) {
  const std::string sequences =
      "INSERT INTO RDBII_SYSTEM.RDBII_SEQUENCE WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N "
      "WHERE I < %1) SELECT S.DB_CODE, S.DB_NAME, S.SCHEMA_CODE, S.SCHEMA_NAME, NEXT_OBJECT_CODE(), 'Q%2_' || I, "
      "'ADMIN', 1, 1, 99, 1, 'N', 'N', 20, 0, '2026-01-05 09:00:00' FROM RDBII_SYSTEM.RDBII_SCHEMA S, N "
      "WHERE S.SCHEMA_NAME = 'S1';\n";
  const auto taking = [&](int codes, int mark) {
    return QString::fromStdString(sequences).arg(codes).arg(mark).toStdString();
  };
  const std::string table = "CREATE TABLE S1.T (ID INTEGER NOT NULL PRIMARY KEY, NAME CHAR(20));\n";
  const std::string index = "CREATE INDEX S1.I ON T (NAME);\n";
  const std::string plain = "INSERT INTO S1.T VALUES (1, 'x');\n";
  const struct {
    const char* name;
    std::string script;
  } kCases[] = {
      {"codes taken before the DDL", taking(3, 1) + table + index},
      {"codes taken after the DDL", table + index + taking(3, 1)},
      {"codes taken between, a statement taking none beside", table + taking(1, 1) + plain + index + taking(4, 2)},
      {"codes taken between two indexes", table + index + taking(2, 1) + "CREATE INDEX S1.J ON T (ID);\n"},
  };
  for (const auto& c : kCases) {
    QTemporaryDir dir;
    const QString script = dir.filePath("codes.sql");
    {
      QFile file(script);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(("CREATE SCHEMA S1;\n" + c.script).c_str());
    }
    QProcess setup;
    setup.start(QStringLiteral(TEST_BINARY_DIR "/standin/symfoware/symfoware-setup"),
                {dir.filePath("odbc"), "CODES", dir.filePath("CODES"), script, "ADMIN/secret"});
    ASSERT_TRUE(setup.waitForFinished(30000)) << c.name;
    ASSERT_EQ(setup.exitCode(), 0) << c.name << setup.readAllStandardError().toStdString();
    auto session = symfoware::OpenStandinFolder(dir.filePath("CODES").toStdString(), "ADMIN", "secret");
    const std::string codes =
        "SELECT TABLE_CODE AS C FROM RDBII_SYSTEM.RDBII_TABLE UNION ALL SELECT COLUMN_CODE FROM RDBII_SYSTEM.RDBII_COLUMN "
        "UNION ALL SELECT INDEX_DSO_CODE FROM RDBII_SYSTEM.RDBII_INDEX UNION ALL SELECT CONSTRAINT_CODE FROM "
        "RDBII_SYSTEM.RDBII_CONSTRAINT UNION ALL SELECT SEQUENCE_CODE FROM RDBII_SYSTEM.RDBII_SEQUENCE UNION ALL "
        "SELECT SCHEMA_CODE FROM RDBII_SYSTEM.RDBII_SCHEMA";
    const Rows counted = Query(*session, "SELECT COUNT(*), COUNT(DISTINCT C), MAX(C) FROM (" + codes + ")");
    ASSERT_EQ(counted.size(), 1u) << c.name;
    EXPECT_EQ(counted[0][0], counted[0][1]) << c.name;
    const symfoware::TOwnStatements own(symfoware::SqliteHandle(session->Database()));
    symfoware::TDescribeStatements counter(session->Database());
    EXPECT_GT(symfoware::ReadObjectCounter(counter), std::stoll(counted[0][2])) << c.name;
  }
}

// An index named as another schema's index, on a table named as another
// schema's table, is described in its own schema, on its own table's
// columns.
TEST_F(StandinTest, AnIndexIsDescribedInItsOwnSchemaBesideItsNamesakes) {
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  for (const char* schema : {"S1", "S2"}) {
    Exec(*session, std::string("CREATE SCHEMA ") + schema);
    ExecDescribed(*session, std::string("CREATE TABLE ") + schema + ".T (A INTEGER, B INTEGER)");
  }
  ExecDescribed(*session, "CREATE INDEX S1.IX ON T (B)");
  ExecDescribed(*session, "CREATE INDEX S2.IX ON T (A)");
  EXPECT_EQ(Query(*session,
                  "SELECT TRIM(S.SCHEMA_NAME), TRIM(I.INDEX_DSO_NAME), TRIM(C.COLUMN_NAME) FROM "
                  "RDBII_SYSTEM.RDBII_INDEX I, RDBII_SYSTEM.RDBII_SCHEMA S, RDBII_SYSTEM.RDBII_TABLE T, "
                  "RDBII_SYSTEM.RDBII_INDEX_KEY K, RDBII_SYSTEM.RDBII_COLUMN C WHERE S.SCHEMA_CODE = I.SCHEMA_CODE "
                  "AND T.TABLE_CODE = I.TABLE_CODE AND T.SCHEMA_CODE = I.SCHEMA_CODE AND K.INDEX_DSO_CODE = "
                  "I.INDEX_DSO_CODE AND C.COLUMN_CODE = K.COLUMN_CODE AND C.TABLE_CODE = I.TABLE_CODE ORDER BY 1"),
            (Rows{{"S1", "IX", "B"}, {"S2", "IX", "A"}}));
}

// Two programs' DDL draws on the one object counter, turn by turn, each
// taking its codes after the other's whoever wrote the counter last; a
// table or index made IF NOT EXISTS where it is already stays listed once.
TEST_F(StandinTest, TwoProgramsObjectsTakeDistinctCodesAndAnObjectMadeIfNotThereIsListedOnce) {
  auto first = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  auto second = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  Exec(*first, "CREATE SCHEMA S1");
  const struct {
    platform::SqlSession& session;
    const char* sql;
  } kSteps[] = {
      {*first, "CREATE TABLE S1.T (A INTEGER, B INTEGER)"},
      {*first, "CREATE INDEX S1.I1 ON T (A)"},
      {*second, "CREATE TABLE S1.U (A INTEGER)"},
      {*first, "CREATE INDEX S1.I2 ON T (B)"},
      {*second, "CREATE INDEX S1.I3 ON U (A)"},
      {*first, "CREATE INDEX IF NOT EXISTS S1.I2 ON T (B)"},
      {*first, "CREATE INDEX IF NOT EXISTS S1.I4 ON T (A, B)"},
      {*second, "CREATE TABLE IF NOT EXISTS S1.T (A INTEGER, B INTEGER)"},
      {*second, "CREATE TABLE IF NOT EXISTS S1.W (A INTEGER)"},
  };
  for (const auto& step : kSteps) {
    ExecDescribed(step.session, step.sql);
    step.session.StatementDone();
  }
  EXPECT_EQ(Query(*second,
                  "SELECT COUNT(*) - COUNT(DISTINCT CODE) FROM ("
                  "SELECT TABLE_CODE CODE FROM RDBII_SYSTEM.RDBII_TABLE UNION ALL "
                  "SELECT COLUMN_CODE FROM RDBII_SYSTEM.RDBII_COLUMN UNION ALL "
                  "SELECT INDEX_DSO_CODE FROM RDBII_SYSTEM.RDBII_INDEX UNION ALL "
                  "SELECT SCHEMA_CODE FROM RDBII_SYSTEM.RDBII_SCHEMA UNION ALL "
                  "SELECT USER_CODE FROM RDBII_SYSTEM.RDBII_USER)"),
            (Rows{{"0"}}));
  EXPECT_EQ(Query(*second,
                  "SELECT TRIM(I.INDEX_DSO_NAME), (SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_INDEX_KEY K WHERE "
                  "K.INDEX_DSO_CODE = I.INDEX_DSO_CODE), (SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_COLUMN_USAGE U "
                  "WHERE U.OBJECT_CODE = I.INDEX_DSO_CODE) FROM RDBII_SYSTEM.RDBII_INDEX I ORDER BY 1"),
            (Rows{{"I1", "1", "1"}, {"I2", "1", "1"}, {"I3", "1", "1"}, {"I4", "2", "2"}}));
  EXPECT_EQ(Query(*first,
                  "SELECT TRIM(T.TABLE_NAME), COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE T JOIN RDBII_SYSTEM.RDBII_COLUMN C "
                  "ON C.TABLE_CODE = T.TABLE_CODE GROUP BY T.TABLE_NAME ORDER BY 1"),
            (Rows{{"T", "2"}, {"U", "1"}, {"W", "1"}}));
}

// A kept statement runs once each Exec: asked for a row past its end, a
// write is not made again nor a lookup that found nothing read again.
TEST(DescribeStatements, AStatementRunsOnceEachExec) {
  QTemporaryDir dir;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "kept-once");
    db.setDatabaseName(dir.filePath("kept.sqlite"));
    ASSERT_TRUE(db.open());
    symfoware::Run(db, "CREATE TABLE T (A INTEGER)");
    {
      symfoware::TDescribeStatements kept(db);
      symfoware::TKeptStatement& insert = kept.Exec("INSERT INTO T VALUES (?)", {1});
      EXPECT_FALSE(insert.Next());
      EXPECT_FALSE(insert.Next());
      symfoware::TKeptStatement& count = kept.Exec("SELECT COUNT(*) FROM T");
      ASSERT_TRUE(count.Next());
      EXPECT_EQ(count.Int(0), 1);
      EXPECT_FALSE(count.Next());
      EXPECT_FALSE(count.Next());
      kept.Finish();
      // Run again after its end, it starts over.
      kept.Exec("INSERT INTO T VALUES (?)", {2});
      symfoware::TKeptStatement& again = kept.Exec("SELECT COUNT(*) FROM T");
      ASSERT_TRUE(again.Next());
      EXPECT_EQ(again.Int(0), 2);
      kept.Finish();
    }
    db.close();
  }
  QSqlDatabase::removeDatabase("kept-once");
}

// A text bound to a kept statement holds for every row read, after the
// values handed to Exec are gone and other texts were bound since, and for
// a longer text bound to the statement the next time it runs.
TEST(DescribeStatements, ABoundTextHoldsForEveryRowRead) {
  const struct {
    const char* name;
    QString first;
    QString second;
  } kCases[] = {
      {"short ASCII, then longer", QStringLiteral("T1"), QStringLiteral("A_MUCH_LONGER_TABLE_NAME_THAN_THE_FIRST")},
      {"long ASCII, then short", QString(300, QLatin1Char('L')), QStringLiteral("S")},
      {"non-ASCII, then ASCII", QStringLiteral("表の名前"), QStringLiteral("NAME")},
      {"ASCII, then non-ASCII", QStringLiteral("NAME"), QStringLiteral("名前%1").arg(QString(200, QLatin1Char('x')))},
  };
  constexpr int kRowsEach = 3;
  for (const auto& c : kCases) {
    QTemporaryDir dir;
    const QString connection = QStringLiteral("kept-text");
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
      db.setDatabaseName(dir.filePath("kept.sqlite"));
      ASSERT_TRUE(db.open()) << c.name;
      // No index: the bound name is compared again for each row read.
      symfoware::Run(db, "CREATE TABLE T (N TEXT, V INTEGER)");
      symfoware::Run(db, "CREATE TABLE U (N TEXT)");
      for (int v = 0; v < kRowsEach; ++v)
        for (const QString& name : {c.first, c.second, QStringLiteral("OTHER")})
          symfoware::Run(db, "INSERT INTO T VALUES (?, ?)", {name, v});
      {
        symfoware::TDescribeStatements kept(db);
        const std::string select = "SELECT V FROM T WHERE N = ? ORDER BY rowid";
        for (const QString& name : {c.first, c.second}) {
          symfoware::TKeptStatement& rows = kept.Exec(select, {QString(name)});
          // Another statement binds texts of the same lengths meanwhile.
          kept.Exec("INSERT INTO U VALUES (?)", {QString(name.size(), QLatin1Char('Z'))});
          int read = 0;
          while (rows.Next()) EXPECT_EQ(rows.Int(0), read++) << c.name;
          EXPECT_EQ(read, kRowsEach) << c.name << ": " << name.toStdString();
          kept.Finish();
          // After a CREATE INDEX SQLite compiles the statement again as
          // it next runs, moving the texts bound to it.
          symfoware::Run(db, "CREATE INDEX IF NOT EXISTS U_N ON U (N)");
        }
      }
      db.close();
    }
    QSqlDatabase::removeDatabase(connection);
  }
}

// A statement of the script that fails ends the set-up with the
// statement and the refusal the program would show, never SQLite's words.
TEST(SetupTool, AFailingStatementIsReportedInTheStandinsWords) {
  QTemporaryDir dir;
  const QString script = dir.filePath("bad.sql");
  {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CREATE SCHEMA S1;\r\nCREATE TABLE S1.T (A INTEGER);\r\n-- wrong form\r\n"
               "CREATE INDEX S1.IX ON S1.T (A); -- note\r\n");
  }
  QProcess setup;
  setup.start(QStringLiteral(TEST_BINARY_DIR "/standin/symfoware/symfoware-setup"),
              {dir.filePath("odbc"), "BAD", dir.filePath("BAD"), script, "ADMIN/secret"});
  ASSERT_TRUE(setup.waitForFinished(30000));
  EXPECT_EQ(setup.exitCode(), 1);
  const std::string text = setup.readAllStandardError().toStdString();
  EXPECT_NE(text.find("JYP9126E ONの後の表名にはスキーマ名を指定できません: ON S1.T"), std::string::npos) << text;
  EXPECT_NE(text.find("CREATE INDEX S1.IX ON S1.T (A)"), std::string::npos) << text;
  EXPECT_EQ(text.find("syntax error"), std::string::npos) << text;
}

TEST_F(StandinTest, RunsSymfowareFunctionsAndCaseSensitiveLike) {
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  EXPECT_EQ(Query(*session,
                  "SELECT RPAD('AB', 5) || '|', LPAD('AB', 5, 'xy'), RPAD('漢字ABC', 3), RPAD(NULL, 2) "
                  "FROM RDBII_SYSTEM.RDBII_ASSISTTABLE"),
            (Rows{{"AB   |", "xyxAB", "漢字A", ""}}));
  EXPECT_EQ(Query(*session, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_USER WHERE USER_NAME LIKE 'adm%'"),
            (Rows{{"0"}}));
  EXPECT_EQ(Query(*session, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_USER WHERE USER_NAME LIKE 'ADM%'"),
            (Rows{{"1"}}));
  EXPECT_EQ(Query(*session, "SELECT COUNT(*) FROM ALL_TABLES WHERE OWNER = 'RDBII_SYSTEM'").size(), 1u);
}

TEST_F(StandinTest, WordsUnknownTablesAndColumnsAsTheServer) {
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  // A table without a schema is sought in the logon user's.
  Exec(*session, "CREATE SCHEMA ADMIN");
  auto errorOf = [&](const std::string& sql) {
    QSqlQuery q(session->Database());
    EXPECT_FALSE(q.exec(QString::fromStdString(session->Rewrite(sql))));
    return session->ErrorText(q);
  };
  const std::string table = errorOf("SELECT * FROM NO_SUCH_TABLE");
  for (const char* code : {"JYP7202", "NO_SUCH_TABLE"}) EXPECT_NE(table.find(code), std::string::npos) << table;
  const std::string column = errorOf("SELECT NOCOL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE");
  EXPECT_NE(column.find("JYP7205E"), std::string::npos) << column;
  // The stand-in speaks with its own codes and words only.
  for (const std::string& text : {table, column, errorOf("SELECT * FROM T /")})
    for (const char* foreign : {"ORA-", "syntax error", "near \""}) EXPECT_EQ(text.find(foreign), std::string::npos) << text;
  const size_t first = column.find(':');
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(column.substr(first + 1, column.find(':', first + 1) - first - 1), " \"NOCOL\"");
}

// A text of several statements is refused as the server refuses it, saying
// so, with where the first ends, never with SQLite's "not an error", and
// before any name in it is looked up: a script sent whole is told to be
// cut, not that a table it makes further on is missing.
TEST_F(StandinTest, RefusesSeveralStatementsSayingSoWithWhereTheFirstEnds) {
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  const std::string kNoStatement = "JYP3012E 実行する文がありません。注釈と空白だけのテキストは実行できません";
  const std::string table = "RDBII_SYSTEM.RDBII_ASSISTTABLE";
  const auto Several = [](int line, size_t column) {
    return "JYP3010E 複数のSQL文を1つの文として実行することはできません: " + std::to_string(line) + " 行 " +
           std::to_string(column) + " 列の \";\" の後に次の文があります";
  };
  struct Case {
    std::string sql;
    std::string error;  // empty: runs
  } cases[] = {
      {"SELECT 1 FROM " + table + "; SELECT 2 FROM " + table, Several(1, 15 + table.size())},
      {"SELECT 1 FROM " + table + ";SELECT 2 FROM " + table + ";", Several(1, 15 + table.size())},
      {"SELECT '漢字'\r\nFROM " + table + " ;\r\nSELECT 2 FROM " + table, Several(2, 7 + table.size())},
      {"SELECT 1 FROM " + table + ";  \r\n", ""},
      {"SELECT 1 FROM " + table, ""},
      // Comments after the statement are none of a second one; a text of
      // comments alone holds no statement at all.
      {"SELECT 1 FROM " + table + " -- end of script", ""},
      {"SELECT 1 FROM " + table + ";\r\n-- end\r\n/* and; more */\r\n", ""},
      {"SELECT 1 FROM " + table + "; SELECT 2 FROM " + table + " -- end", Several(1, 15 + table.size())},
      {"INSERT INTO S9.NEW VALUES (1);\r\nCREATE TABLE S9.NEW (A INTEGER);\r\n", Several(1, 30)},
      {"-- a script\r\nCREATE TABLE S9.P (K INTEGER NOT NULL PRIMARY KEY) ;\r\n"
       "CREATE TABLE S9.C (K INTEGER REFERENCES S9.P);",
       Several(2, 52)},
      {"-- end of script", kNoStatement},
      {"/* SELECT 1; */\r\n-- nothing else\r\n", kNoStatement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    std::string error;
    try {
      QSqlQuery q(session->Database());
      if (!q.exec(QString::fromStdString(session->Rewrite(c.sql)))) error = session->ErrorText(q);
    } catch (const platform::SqlError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error.empty() ? std::string() : "[Symfoware Stand-in] " + c.error);
  }
  EXPECT_EQ(Query(*session, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE SCHEMA_NAME = 'S9'"), (Rows{{"0"}}));
}

TEST_F(StandinTest, AdvancesSequencesWithNextval) {
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  Exec(*session, "CREATE SCHEMA S1");
  // Sequences as the catalogue held them before CREATE SEQUENCE was kept.
  std::optional<symfoware::TOwnStatements> fixture(std::in_place, symfoware::SqliteHandle(session->Database()));
  for (auto [name, cycle] : {std::pair{"UP", "N"}, std::pair{"ROUND", "Y"}})
    Query(
        *session,
        "INSERT INTO RDBII_SYSTEM.RDBII_SEQUENCE (DB_CODE, DB_NAME, SCHEMA_CODE, SCHEMA_NAME, SEQUENCE_CODE, "
        "SEQUENCE_NAME, START_WITH_VAL, MIN_VAL, MAX_VAL, INCREMENT_VAL, CYCLE_SPEC) "
        "SELECT DB_CODE, DB_NAME, SCHEMA_CODE, SCHEMA_NAME, ?, ?, 5, 1, 15, 5, ? FROM "
        "RDBII_SYSTEM.RDBII_SCHEMA",
        {name[0] == 'U' ? 9001 : 9002, name, cycle});
  fixture.reset();
  auto next = [&](const std::string& seq) {
    return Query(*session, "SELECT S1." + seq + ".NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE")[0][0];
  };
  EXPECT_EQ(next("UP"), "5");
  EXPECT_EQ(next("UP"), "10");
  EXPECT_EQ(next("UP"), "15");
  EXPECT_NE(ErrorOf([&] { next("UP"); }).find("上限"), std::string::npos);
  EXPECT_EQ(Query(*session, "SELECT SEQ_NUM FROM RDBII_SYSTEM.RDBII_OBJECT_SEQ WHERE SEQ_CODE = 9001"),
            (Rows{{"15"}}));
  for (const char* expected : {"5", "10", "15", "1", "6"}) EXPECT_EQ(next("ROUND"), expected);
  EXPECT_NE(ErrorOf([&] { next("NONE"); }).find("順序が存在しません"), std::string::npos);
}

// What the data generator relies on: declared lengths and NOT NULL fail
// the row with the server's words, NEXTVAL works in VALUES, and a temporary
// table made ON COMMIT DELETE ROWS loses its rows at the commit.
TEST_F(StandinTest, RefusesTooLongAndNullValuesAndEmptiesTemporaryTablesAtCommit) {
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  Exec(*session, "CREATE SCHEMA S1");
  ExecDescribed(*session,
                "CREATE TABLE S1.T (A CHAR(3) NOT NULL, \"b c\" NCHAR VARYING(2), N INTEGER, PRIMARY KEY (A))");
  testing_odbc::WriteCatalogue(
      *session,
      "INSERT INTO RDBII_SYSTEM.RDBII_SEQUENCE (DB_CODE, DB_NAME, SCHEMA_CODE, SCHEMA_NAME, SEQUENCE_CODE, "
      "SEQUENCE_NAME, START_WITH_VAL, MIN_VAL, MAX_VAL, INCREMENT_VAL, CYCLE_SPEC) SELECT DB_CODE, DB_NAME, "
      "SCHEMA_CODE, SCHEMA_NAME, 9001, 'SQ', 1, 1, 100, 1, 'N' FROM RDBII_SYSTEM.RDBII_SCHEMA");
  struct Case {
    std::vector<QVariant> values;
    std::string error;  // a part of it; empty: inserted
  } cases[] = {
      {{"ABC", "日本"}, ""},
      {{"ABCD", "x"}, "JYP5013E 列の長さを超える値は格納できません: T.A"},
      {{"XY", "日本語"}, "JYP5013E 列の長さを超える値は格納できません: T.b c"},
      {{"日本", "x"}, "JYP5013E 列の長さを超える値は格納できません: T.A"},  // four columns wide
      {{QVariant(QMetaType::fromType<QString>()), "x"}, "JYP5012E NULL値は格納できません: T.A"},
      {{"日a", "x"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values[0].toString().toStdString());
    QSqlQuery q(session->Database());
    ASSERT_TRUE(q.prepare(QString::fromStdString(session->Rewrite("INSERT INTO S1.T (A, \"b c\", N) VALUES (?, ?, S1.SQ.NEXTVAL)"))));
    for (const QVariant& v : c.values) q.addBindValue(v);
    const std::string error = q.exec() ? std::string() : session->ErrorText(q);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.empty(), c.error.empty());
  }
  EXPECT_EQ(Query(*session, "SELECT A FROM S1.T ORDER BY N"), (Rows{{"ABC"}, {"日a"}}));

  Exec(*session, "CREATE GLOBAL TEMPORARY TABLE S1.TT(\"A\" CHAR(3)) ON COMMIT DELETE ROWS ON DEFAULT DBSPACE 1");
  EXPECT_EQ(Query(*session, "SELECT TABLE_TYPE FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'TT'"), (Rows{{"TD"}}));
  ASSERT_TRUE(session->Database().transaction());
  Query(*session, "INSERT INTO S1.TT VALUES ('K')");
  Query(*session, "INSERT INTO S1.T (A) VALUES ('K')");
  EXPECT_EQ(Query(*session, "SELECT A FROM S1.TT"), (Rows{{"K"}}));
  session->Committing();
  ASSERT_TRUE(session->Database().commit());
  EXPECT_EQ(Query(*session, "SELECT A FROM S1.TT"), Rows{});
  const Rows left = Query(*session, "SELECT A FROM S1.T ORDER BY A");
  EXPECT_EQ(left, (Rows{{"ABC"}, {"K"}, {"日a"}})) << "base tables keep their rows";

  // One made after a commit, written by a statement before the next.
  Exec(*session, "CREATE GLOBAL TEMPORARY TABLE S1.TU(\"A\" CHAR(3)) ON COMMIT DELETE ROWS ON DEFAULT DBSPACE 1");
  ASSERT_TRUE(session->Database().transaction());
  Query(*session, "INSERT INTO S1.TU VALUES ('L')");
  session->Committing();
  ASSERT_TRUE(session->Database().commit());
  EXPECT_EQ(Query(*session, "SELECT A FROM S1.TU"), Rows{});
}

// Numbers hold to their column's type for every way of writing rows: an
// integer type to its range, a DECIMAL or NUMERIC to the digits its
// precision leaves before the point; digits past the scale are rounded.
// A literal is refused so as the statement is read, a parameter holding
// the same value or a value computed as its row is written.
TEST_F(StandinTest, RefusesNumbersOutsideTheirColumnsType) {
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  Exec(*session, "CREATE SCHEMA S1");
  ExecDescribed(*session, "CREATE TABLE S1.N (K INTEGER, S SMALLINT, D DECIMAL(5,3), U NUMERIC(4), V VARCHAR(2))");
  const std::string outOfRange = "JYP5016E 列のデータ型の範囲を超える値は格納できません: ";
  struct Case {
    std::string sql;
    std::string column;  // the one refused; empty: written
    std::vector<QVariant> values = {};
    bool read = false;  // refused as read
  } cases[] = {
      {"INSERT INTO S1.N (K, S, D, U) VALUES (2147483647, 32767, 99.999, 9999)", ""},
      {"INSERT INTO S1.N (K, S, D, U) VALUES (-2147483648, -32768, -99.999, -9999)", ""},
      {"INSERT INTO S1.N (K) VALUES (2147483648)", "N.K", {}, true},
      {"INSERT INTO S1.N (K) VALUES (-2147483649)", "N.K", {}, true},
      {"INSERT INTO S1.N (S) VALUES (32768)", "N.S", {}, true},
      {"INSERT INTO S1.N (S) VALUES (?)", "N.S", {32768}},
      {"INSERT INTO S1.N (S) VALUES ('-32769')", "N.S", {}, true},
      {"INSERT INTO S1.N (S) VALUES (?)", "N.S", {QString("-32769")}},
      {"INSERT INTO S1.N (D) VALUES (100)", "N.D", {}, true},
      {"INSERT INTO S1.N (D) VALUES (-100.5)", "N.D", {}, true},
      {"INSERT INTO S1.N (D) VALUES (?)", "N.D", {-100.5}},
      {"INSERT INTO S1.N (D) VALUES (1.23456)", ""},
      {"INSERT INTO S1.N (U) VALUES (10000)", "N.U", {}, true},
      {"INSERT INTO S1.N (K, V) VALUES (NULL, '12')", ""},
      {"UPDATE S1.N SET S = S + 1 WHERE S = 32767", "N.S"},
      {"UPDATE S1.N SET D = D * 10 WHERE K = 2147483647", "N.D"},
      // K + 1 would be an INTEGER beyond its range: as a DECIMAL, its column refuses it.
      {"INSERT INTO S1.N (K) SELECT CAST(K AS DECIMAL(11)) + 1 FROM S1.N WHERE K = 2147483647", "N.K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::string error = ErrorOf([&] { Query(*session, c.sql, c.values); });
    const std::string refusal = outOfRange + c.column;
    EXPECT_EQ(error, c.column.empty() ? std::string() : c.read ? symfoware::StandinMessage(refusal) : refusal);
  }
  EXPECT_EQ(Query(*session, "SELECT COUNT(*), MAX(K), MIN(S) FROM S1.N"), (Rows{{"4", "2147483647", "-32768"}}));
}

// Lengths hold for every way of writing rows, follow the catalogue when
// another session makes the table anew, and leave the table's SQL as it
// was written.
TEST_F(StandinTest, ChecksDeclaredLengthsOfEveryWriteAsTheCatalogueDeclaresThem) {
  auto one = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  Exec(*one, "CREATE SCHEMA S1");
  auto other = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  const std::string create = "CREATE TABLE S1.L (C CHAR, V VARCHAR(4), W NCHAR(2))";
  ExecDescribed(*one, create);
  const std::string tooLong = "JYP5013E 列の長さを超える値は格納できません: ";
  // A string literal too long is refused as the statement is read, a
  // parameter or a value computed as its row is written, in the same words.
  const auto read = [&tooLong](const std::string& column) { return symfoware::StandinMessage(tooLong + column); };
  struct Case {
    std::string sql;
    std::string refusal;  // empty: written
    std::vector<QVariant> values = {};
  } cases[] = {
      {"INSERT INTO S1.L VALUES ('A', 'ABCD', '日本')", ""},
      {"INSERT INTO S1.L VALUES ('AB', NULL, NULL)", read("L.C")},  // CHAR is CHAR(1)
      {"INSERT INTO S1.L VALUES (?, NULL, NULL)", tooLong + "L.C", {QString("AB")}},
      {"INSERT INTO S1.L (V) VALUES ('日本')", ""},
      {"INSERT INTO S1.L (V) VALUES ('日本a')", read("L.V")},
      {"INSERT INTO S1.L (V) VALUES (?)", tooLong + "L.V", {QString("日本a")}},
      {"INSERT INTO S1.L (W) VALUES ('ABC')", read("L.W")},
      {"INSERT INTO S1.L (W) VALUES (?)", tooLong + "L.W", {QString("ABC")}},
      {"INSERT INTO S1.L (V) SELECT V || 'X' FROM S1.L WHERE C = 'A'", tooLong + "L.V"},
      {"UPDATE S1.L SET W = '日本語' WHERE C = 'A'", read("L.W")},
      {"UPDATE S1.L SET W = ? WHERE C = 'A'", tooLong + "L.W", {QString("日本語")}},
      {"UPDATE S1.L SET V = 'WXYZ' WHERE C = 'A'", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ErrorOf([&] { Query(*one, c.sql, c.values); }), c.refusal);
  }
  EXPECT_EQ(Query(*one, "SELECT C, V, W FROM S1.L ORDER BY V"), (Rows{{"A", "WXYZ", "日本"}, {"", "日本", ""}}));
  EXPECT_EQ(testing_odbc::DirectQuery(*one, "SELECT sql FROM S1.sqlite_master WHERE name = 'L'"),
            (Rows{{"CREATE TABLE L (C CHAR COLLATE RTRIM, V VARCHAR(4), W NCHAR(2) COLLATE RTRIM)"}}));

  // Another session makes the table anew with other lengths.
  ExecDescribed(*other, "DROP TABLE S1.L");
  ExecDescribed(*other, "CREATE TABLE S1.L (C CHAR(2), V VARCHAR(1), W NCHAR(2))");
  EXPECT_EQ(ErrorOf([&] { Query(*one, "INSERT INTO S1.L (C) VALUES ('AB')"); }), "");
  EXPECT_EQ(ErrorOf([&] { Query(*one, "INSERT INTO S1.L (V) VALUES ('AB')"); }), read("L.V"));
  EXPECT_EQ(ErrorOf([&] { Query(*one, "INSERT INTO S1.L (V) VALUES (?)", {QString("AB")}); }), tooLong + "L.V");
  // A row written past the checks keeps its value when others change.
  ASSERT_TRUE(QSqlQuery(other->Database()).exec("INSERT INTO S1.L (C, V) VALUES ('Z', 'XYZ')"));
  EXPECT_EQ(ErrorOf([&] { Query(*one, "UPDATE S1.L SET C = 'Y', W = 'a' WHERE V = 'XYZ'"); }), "");
  EXPECT_EQ(ErrorOf([&] { Query(*one, "UPDATE S1.L SET V = ? WHERE V = 'XYZ'", {QString("XY")}); }), tooLong + "L.V");

  // Checks made inside a transaction go with its rollback; the table stays
  // checked after it.
  ASSERT_TRUE(one->Database().transaction());
  ExecDescribed(*other, "DROP TABLE S1.L");
  ExecDescribed(*other, "CREATE TABLE S1.L (C CHAR(3))");
  EXPECT_EQ(ErrorOf([&] { Query(*one, "INSERT INTO S1.L (C) VALUES (?)", {QString("ABCD")}); }), tooLong + "L.C");
  ASSERT_TRUE(one->Database().rollback());
  EXPECT_EQ(ErrorOf([&] { Query(*one, "INSERT INTO S1.L (C) VALUES (?)", {QString("ABCD")}); }), tooLong + "L.C");
  EXPECT_EQ(ErrorOf([&] { Query(*one, "INSERT INTO S1.L (C) VALUES ('ABCD')"); }), read("L.C"));
  EXPECT_EQ(ErrorOf([&] { Query(*one, "INSERT INTO S1.L (C) VALUES ('ABC')"); }), "");

  // A table of more columns than one call of the check takes.
  std::string wide = "CREATE TABLE S1.WIDE (";
  for (int i = 1; i <= 70; ++i) wide += (i > 1 ? ", C" : "C") + std::to_string(i) + " VARCHAR(1)";
  ExecDescribed(*one, wide + ")");
  EXPECT_EQ(ErrorOf([&] { Query(*one, "INSERT INTO S1.WIDE (C1, C69) VALUES ('A', 'B')"); }), "");
  EXPECT_EQ(ErrorOf([&] { Query(*one, "INSERT INTO S1.WIDE (C1, C69) VALUES ('A', ?)", {QString("BC")}); }),
            tooLong + "WIDE.C69");
}

// A session's work per statement does not grow with the tables it never
// writes: only a table written gets its length checks.
TEST_F(StandinTest, MakesLengthChecksOnlyForTheTablesWritten) {
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  Exec(*session, "CREATE SCHEMA S1");
  for (const char* table : {"A", "B", "C"})
    ExecDescribed(*session, std::string("CREATE TABLE S1.") + table + " (K CHAR(2))");
  const auto checks = [&] {
    return testing_odbc::DirectQuery(*session, "SELECT name FROM temp.sqlite_master WHERE type = 'trigger' ORDER BY name");
  };
  EXPECT_EQ(checks(), Rows{});
  Query(*session, "INSERT INTO S1.B SELECT K FROM S1.A");
  // An INSERT's check alone: the update's waits for a statement that updates.
  EXPECT_EQ(checks(), (Rows{{"STANDIN_LENGTH_INSERT S1.B"}}));
  // No rows: a parameter is refused by none.
  EXPECT_EQ(ErrorOf([&] { Query(*session, "UPDATE S1.C SET K = ?", {QString("XYZ")}); }), "");
  EXPECT_EQ(checks(), (Rows{{"STANDIN_LENGTH_INSERT S1.B"}, {"STANDIN_LENGTH_INSERT S1.C"},
                            {"STANDIN_LENGTH_UPDATE S1.C"}}));
  // A table inserted into first is checked when it is then updated.
  Query(*session, "INSERT INTO S1.B VALUES ('AB')");
  EXPECT_EQ(ErrorOf([&] { Query(*session, "UPDATE S1.B SET K = ?", {QString("XYZ")}); }),
            "JYP5013E 列の長さを超える値は格納できません: B.K");
  EXPECT_EQ(checks().size(), 4u);
  EXPECT_EQ(Query(*session, "SELECT K FROM S1.B"), (Rows{{"AB"}}));
}

// A session that has written more tables than keep their checks at once
// keeps those of the tables it wrote last; one written before gets its
// checks again whichever way it is written, as the catalogue declares it
// then, and a rollback that brings back the checks it took leaves no more.
TEST_F(StandinTest, KeepsTheLengthChecksOfTheTablesWrittenLastAndMakesTheOthersAgain) {
  auto one = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  auto other = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  Exec(*one, "CREATE SCHEMA S1");
  constexpr size_t kTables = symfoware::kArmedTables + 6;
  // The most the checks of every table keep: an INSERT's and an UPDATE's
  // check and fit.
  constexpr size_t kMostTriggers = symfoware::kArmedTables * 4;
  const auto table = [](size_t n) { return "S1.T" + std::to_string(n); };
  const auto triggers = [&](const std::string& of = "") {
    return std::stoul(testing_odbc::DirectQuery(
        *one, "SELECT COUNT(*) FROM temp.sqlite_master WHERE type = 'trigger' AND name LIKE '%" + of + "'")[0][0]);
  };
  for (size_t n = 0; n < kTables; ++n) {
    ExecDescribed(*one, "CREATE TABLE " + table(n) + " (K CHAR(2), D DECIMAL(3,1))");
    Query(*one, "INSERT INTO " + table(n) + " VALUES ('A', 1.25)");
  }
  EXPECT_LE(triggers(), kMostTriggers);
  EXPECT_EQ(triggers(".T0"), 0u);
  // An INSERT's check and fit: the UPDATE's wait for an UPDATE.
  EXPECT_EQ(triggers(".T" + std::to_string(kTables - 1)), 2u);

  const std::string tooLong = "JYP5013E 列の長さを超える値は格納できません: ";
  const std::string outOfRange = "JYP5016E 列のデータ型の範囲を超える値は格納できません: ";
  // Each case first writes a table whose checks went.
  struct Case {
    std::string sql;
    std::string error;  // empty: written
    std::vector<QVariant> values = {};
  } cases[] = {
      {"INSERT INTO S1.T0 VALUES (?, 1)", tooLong + "T0.K", {QString("ABC")}},
      {"INSERT INTO S1.T1 VALUES ('B', ?)", outOfRange + "T1.D", {100}},
      {"UPDATE S1.T2 SET K = ?", tooLong + "T2.K", {QString("XYZ")}},
      {"INSERT INTO S1.T3 SELECT K || 'QQ', D FROM S1.T4", tooLong + "T3.K"},
      {"UPDATE S1.T5 SET D = 2.25", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ErrorOf([&] { Query(*one, c.sql, c.values); }), c.error);
  }
  EXPECT_EQ(Query(*one, "SELECT K, D FROM S1.T5"), (Rows{{"A", "2.3"}})) << "the rounding of its scale";
  EXPECT_LE(triggers(), kMostTriggers);

  // Another session adds a column to a table whose checks went.
  const std::string last = table(kTables - 1);
  for (size_t n = 0; n < kTables - 1; ++n) Query(*one, "UPDATE " + table(n) + " SET K = 'C'");
  EXPECT_EQ(triggers(".T0"), 0u);
  EXPECT_EQ(triggers(last.substr(2)), 0u);
  ExecDescribed(*other, "ALTER TABLE " + last + " ADD COLUMN E VARCHAR(1)");
  EXPECT_EQ(ErrorOf([&] { Query(*one, "INSERT INTO " + last + " (K, E) VALUES ('A', ?)", {QString("XY")}); }),
            tooLong + last.substr(3) + ".E");

  // Checks taken in a transaction come back with its rollback, and go
  // again as the tables rolled back are written.
  const size_t unkept = kTables - symfoware::kArmedTables;
  ASSERT_TRUE(one->Database().transaction());
  for (size_t n = 0; n < unkept; ++n) Query(*one, "INSERT INTO " + table(n) + " (K) VALUES ('D')");
  ASSERT_TRUE(one->Database().rollback());
  for (size_t n = 0; n < unkept; ++n)
    EXPECT_EQ(ErrorOf([&] { Query(*one, "INSERT INTO " + table(n) + " VALUES (?, 1)", {QString("ABC")}); }),
              tooLong + table(n).substr(3) + ".K");
  EXPECT_LE(triggers(), kMostTriggers);
}

// A script that makes, fills and leaves table after table keeps the checks
// of the last few it wrote once; a table it comes back to between them,
// or one it writes again after its checks went, keeps its checks with the
// others; each is checked whenever it is written.
TEST_F(StandinTest, KeepsTheChecksOfFewTablesWrittenOnceAndThoseOfTablesWrittenByTurns) {
  auto one = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  Exec(*one, "CREATE SCHEMA S1");
  constexpr size_t kTables = symfoware::kArmedTables + 6;
  // An INSERT's check and fit: the UPDATE's wait for an UPDATE.
  constexpr size_t kTriggersOfTable = 2;
  const auto table = [](size_t n) { return "S1.T" + std::to_string(n); };
  const auto triggers = [&](const std::string& of = "") {
    return std::stoul(testing_odbc::DirectQuery(
        *one, "SELECT COUNT(*) FROM temp.sqlite_master WHERE type = 'trigger' AND name LIKE '%" + of + "'")[0][0]);
  };
  const std::string columns = " (K CHAR(2), D DECIMAL(3,1))";
  ExecDescribed(*one, "CREATE TABLE S1.HOT" + columns);
  for (size_t n = 0; n < kTables; ++n) {
    ExecDescribed(*one, "CREATE TABLE " + table(n) + columns);
    Query(*one, "INSERT INTO " + table(n) + " VALUES ('A', 1.25)");
    Query(*one, "INSERT INTO S1.HOT VALUES ('B', 2.25)");
  }
  EXPECT_LE(triggers(), (symfoware::kTablesWrittenOnce + 1) * kTriggersOfTable);
  EXPECT_EQ(triggers(".HOT"), kTriggersOfTable);
  EXPECT_EQ(triggers(".T0"), 0u);

  // Written again after its checks went, a table keeps them past more
  // tables written once than keep theirs.
  Query(*one, "INSERT INTO S1.T0 VALUES ('C', 3.25)");
  for (size_t n = kTables; n < kTables + symfoware::kTablesWrittenOnce + 2; ++n) {
    ExecDescribed(*one, "CREATE TABLE " + table(n) + columns);
    Query(*one, "INSERT INTO " + table(n) + " VALUES ('A', 1.25)");
  }
  EXPECT_EQ(triggers(".T0"), kTriggersOfTable);
  EXPECT_EQ(triggers(".HOT"), kTriggersOfTable);

  const std::string tooLong = "JYP5013E 列の長さを超える値は格納できません: ";
  const std::string outOfRange = "JYP5016E 列のデータ型の範囲を超える値は格納できません: ";
  struct Case {
    std::string sql;
    std::string error;
    std::vector<QVariant> values = {};
  } cases[] = {
      {"INSERT INTO S1.HOT VALUES ('B', ?)", outOfRange + "HOT.D", {100}},
      {"INSERT INTO S1.T0 SELECT K || 'QQ', D FROM S1.HOT", tooLong + "T0.K"},
      {"UPDATE S1.T1 SET K = ?", tooLong + "T1.K", {QString("XYZ")}},
      {"UPDATE " + table(kTables - 1) + " SET D = ?", outOfRange + table(kTables - 1).substr(3) + ".D", {99.96}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ErrorOf([&] { Query(*one, c.sql, c.values); }), c.error);
  }
  EXPECT_EQ(Query(*one, "SELECT COUNT(*) FROM S1.HOT WHERE D = 2.3"), (Rows{{std::to_string(kTables)}}))
      << "the rounding of its scale";
  EXPECT_LE(triggers(), symfoware::kArmedTables * kTriggersOfTable);
}

// A row whose every value its statement checked as it was read needs no
// checks on its table: it is taken, refused and kept exactly as the same
// values bound as parameters, which the table's checks alone see, and
// only a row of literals its columns keep as written, with no NULL, default
// or row number left to the checks, leaves its table without them.
TEST_F(StandinTest, ARowCheckedByItsStatementIsTakenAndKeptAsTheChecksTakeAndKeepIt) {
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  for (const char* schema : {"S1", "S2"}) Exec(*session, std::string("CREATE SCHEMA ") + schema);
  struct Case {
    std::string column;  // C's definition
    std::string literal;  // as written; empty: C left out
    QVariant bound;       // the same value bound
    bool checksMade;      // whether the table of the literal gets its checks
    bool keyListed = true;
  } cases[] = {
      {"VARCHAR(4)", "'abcd'", QString("abcd"), false},
      {"VARCHAR(4)", "'abcde'", QString("abcde"), false},
      {"CHAR(4)", "'ab'", QString("ab"), false},
      {"NCHAR(2)", "'日本'", QString("日本"), false},
      {"NCHAR(2)", "'日本語'", QString("日本語"), false},
      {"SMALLINT", "-32768", qlonglong{-32768}, false},
      {"SMALLINT", "32768", qlonglong{32768}, false},
      {"SMALLINT", "1.5", 1.5, true},
      {"INTEGER", "2147483647", qlonglong{2147483647}, false},
      {"INTEGER", "-2147483649", qlonglong{-2147483649LL}, false},
      {"DECIMAL(5,2)", "999.99", 999.99, false},
      {"DECIMAL(5,2)", "-12", qlonglong{-12}, false},
      {"DECIMAL(5,2)", "1.005", 1.005, true},
      {"DECIMAL(5,2)", "999.995", 999.995, false},
      {"DECIMAL(5,2)", "1000", qlonglong{1000}, false},
      {"DECIMAL(20,2)", "123.45", 123.45, true},
      {"DOUBLE PRECISION", "1.5e3", 1500.0, false},
      {"DATE", "'2024-02-29'", QString("2024-02-29"), false},
      {"DATE", "DATE '2024-01-31'", QString("2024-01-31"), false},
      {"DATE", "'2024-02-30'", QString("2024-02-30"), false},
      {"TIME", "'23:59:59'", QString("23:59:59"), false},
      {"TIMESTAMP", "'2024-01-31T10:00'", QString("2024-01-31T10:00"), true},
      {"VARCHAR(4)", "NULL", QVariant(), false},
      {"VARCHAR(4)", "", QVariant(), false},
      {"VARCHAR(4) NOT NULL", "'ab'", QString("ab"), false},
      {"VARCHAR(4) NOT NULL", "NULL", QVariant(), true},
      {"VARCHAR(4) NOT NULL", "", QVariant(), true},
      {"VARCHAR(4) DEFAULT 'abc'", "", QVariant(), true},
      {"DECIMAL(5,2) DEFAULT 1.5", "", QVariant(), true},
      // A column none of the checks look at leaves the row to SQLite.
      {"BLOB NOT NULL", "", QVariant(), false},
      {"VARCHAR(4)", "'ab'", QString("ab"), true, false},
  };
  const std::string prefix = symfoware::StandinMessage("");
  // The row's refusal as the checks word it, read or not.
  const auto refusal = [&](const std::function<void()>& insert) {
    std::string error = ErrorOf(insert);
    return error.starts_with(prefix) ? error.substr(prefix.size()) : error;
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column + " <- " + (c.literal.empty() ? "(left out)" : c.literal) + (c.keyListed ? "" : ", no key"));
    const std::string table = "T" + std::to_string(++n);
    for (const char* schema : {"S1.", "S2."})
      ExecDescribed(*session, "CREATE TABLE " + (schema + table) + " (K INTEGER NOT NULL PRIMARY KEY, C " + c.column +
                                  ", E VARCHAR(2))");
    const bool listed = !c.literal.empty();
    const std::string columns = std::string(c.keyListed ? "K, " : "") + (listed ? "C, " : "") + "E";
    const std::string literals = std::string(c.keyListed ? "1, " : "") + (listed ? c.literal + ", " : "") + "'e'";
    std::vector<QVariant> bound;
    if (c.keyListed) bound.push_back(qlonglong{1});
    if (listed) bound.push_back(c.bound);
    bound.push_back(QString("e"));
    std::string markers = "?";
    for (size_t i = 1; i < bound.size(); ++i) markers += ", ?";
    const std::string read = refusal([&] {
      Query(*session, "INSERT INTO S1." + table + " (" + columns + ") VALUES (" + literals + ")");
    });
    const std::string checked = refusal([&] {
      Query(*session, "INSERT INTO S2." + table + " (" + columns + ") VALUES (" + markers + ")", bound);
    });
    EXPECT_EQ(read, checked);
    const std::string select = " ORDER BY K";
    EXPECT_EQ(Query(*session, "SELECT K, C, E FROM S1." + table + select),
              Query(*session, "SELECT K, C, E FROM S2." + table + select));
    const Rows triggers = testing_odbc::DirectQuery(
        *session, "SELECT COUNT(*) FROM temp.sqlite_master WHERE type = 'trigger' AND name LIKE '%S1." + table + "'");
    EXPECT_EQ(triggers, (Rows{{c.checksMade ? "2" : "0"}}));
  }
}

// A folder made before the catalogue had its keys gets them when opened.
TEST_F(StandinTest, AnOlderCatalogueGetsItsKeysWhenOpened) {
  const std::string find = "SELECT name FROM RDBII_SYSTEM.sqlite_master WHERE name IN "
                           "('STANDIN_TABLE_TRIMMED', 'STANDIN_REFERENTIAL_REF', 'STANDIN_PRIVILEGES_GRANTED') "
                           "ORDER BY name";
  const Rows keys{{"STANDIN_PRIVILEGES_GRANTED"}, {"STANDIN_REFERENTIAL_REF"}, {"STANDIN_TABLE_TRIMMED"}};
  {
    auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    EXPECT_EQ(testing_odbc::DirectQuery(*session, find), keys);
    for (const std::vector<std::string>& key : keys) testing_odbc::WriteCatalogue(*session, "DROP INDEX RDBII_SYSTEM." + key[0]);
    EXPECT_EQ(testing_odbc::DirectQuery(*session, find), Rows{});
  }
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  EXPECT_EQ(testing_odbc::DirectQuery(*session, find), keys);
  // Opened again, nothing is missing and nothing is made twice.
  auto again = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  EXPECT_EQ(testing_odbc::DirectQuery(*again, find), keys);
}

TEST_F(StandinTest, RefusesToOverwriteAnExistingDataSource) {
  EXPECT_NE(ErrorOf([&] { odbc_.CreateStandin("OTHER", "x"); }).find("既に作成"), std::string::npos);
}

// Builds the sample data source with the set-up program into the test's
// ODBC folder, whose ini files it writes anew.
void BuildSample(const testing_odbc::OdbcFixture& odbc) {
  QProcess setup;
  setup.start(
      QStringLiteral(TEST_BINARY_DIR "/standin/symfoware/symfoware-setup"),
      {QString::fromStdString(odbc.Dir()), "ORVSAMPLE", QString::fromStdString(odbc.Path("ORVSAMPLE")),
       QStringLiteral(TEST_SOURCE_DIR "/../../standin/symfoware/sample.sql"), "ORVUSER/orvuser",
       "GUEST/guest"});
  ASSERT_TRUE(setup.waitForFinished(60000));
  ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
}

TEST(SampleDataSource, BuildsFromTheScriptAndListsEveryKindOfObject) {
  testing_odbc::OdbcFixture odbc;
  BuildSample(odbc);
  if (HasFatalFailure()) return;

  // The set-up registered the data source with the stand-in driver, beside
  // the data sources the configuration named before.
  const auto sources = platform::ListOdbcDataSources();
  const auto named = [&](const char* name) {
    return std::count_if(sources.begin(), sources.end(), [&](const auto& s) { return s.name == name; });
  };
  ASSERT_EQ(named("ORVSAMPLE"), 1);
  EXPECT_EQ(named("ORVTEST"), 1);
  for (const auto& source : sources)
    if (source.name == "ORVSAMPLE") {
      EXPECT_NE(source.description.find("Symfoware"), std::string::npos);
    }

  auto session = symfoware::OpenStandinSession("ORVSAMPLE", "ORVUSER", "orvuser");
  auto count = [&](const std::string& table) {
    return std::stoi(Query(*session, "SELECT COUNT(*) FROM RDBII_SYSTEM." + table)[0][0]);
  };
  EXPECT_EQ(count("RDBII_SCHEMA"), 3);
  for (const char* table : {"RDBII_INDEX", "RDBII_SEQUENCE", "RDBII_TRIGGER", "RDBII_ROLE",
                            "RDBII_PRIVILEGES", "RDBII_COMMENT", "RDBII_DSI_STATUS", "RDBII_PROC_COL"})
    EXPECT_GT(count(table), 0) << table;
  EXPECT_EQ(Query(*session, "SELECT PROCEDURE_TYPE FROM RDBII_SYSTEM.RDBII_PROC ORDER BY 1"),
            (Rows{{"1"}, {"2"}}));
  EXPECT_EQ(Query(*session, "SELECT TRIM(CUST_NAME) FROM SALES.CUSTOMER WHERE CUST_ID = :ID", {1}),
            (Rows{{"青葉商事"}}));
  EXPECT_NO_THROW(symfoware::OpenStandinSession("ORVSAMPLE", "GUEST", "guest"));
}

// The object-list reads of the connection window, as it builds them for
// the schema SALES, run on the sample.
TEST(SampleDataSource, AnswersTheObjectListQueries) {
  testing_odbc::OdbcFixture odbc;
  BuildSample(odbc);
  if (HasFatalFailure()) return;
  auto session = symfoware::OpenStandinSession("ORVSAMPLE", "ORVUSER", "orvuser");
  std::string dbCode = Query(
      *session, "SELECT DB_CODE FROM RDBII_SYSTEM.RDBII_DATABASE WHERE TRIM(DB_NAME) = 'ORVSAMPLE'")[0][0];
  const std::string comment =
      " LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT C ON C.DB_CODE = A.DB_CODE AND C.SCHEMA_CODE = "
      "A.SCHEMA_CODE "
      "AND C.TABLE_CODE = A.TABLE_CODE AND C.COMMENT_TYPE = 'TV'  WHERE TRIM(A.DB_NAME) = 'ORVSAMPLE' AND "
      "TRIM(A.SCHEMA_NAME) = 'SALES' AND TRIM(A.TABLE_NAME) LIKE'%'";
  EXPECT_EQ(Query(*session,
                  "SELECT 'TABLE', TRIM(A.TABLE_NAME), TRIM(A.SCHEMA_NAME), 'TABLE', TRIM(A.DBSPACE_NAME),  "
                  "A.CREATE_TIME, C.COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_TABLE_EX A" +
                      comment +
                      " AND (A.TABLE_TYPE = 'BS' OR A.TABLE_TYPE = 'TD' OR A.TABLE_TYPE = 'TP') ORDER BY 2 "
                      "WITH OPTION LOCK_MODE(NO LOCK)")
                .size(),
            2u);
  EXPECT_EQ(
      Query(*session,
            "SELECT 'VIEW', TRIM(A.TABLE_NAME), TRIM(A.SCHEMA_NAME), 'VIEW', A.UPDATABLE, A.CREATE_TIME, "
            "C.COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_TABLE A" +
                comment + " AND A.TABLE_TYPE = 'VW' ")[0][1],
      "CUSTOMER_ORDERS");
  EXPECT_EQ(Query(*session,
                  "SELECT 'INDEX', TRIM(A.INDEX_DSO_NAME), TRIM(B.SCHEMA_NAME), 'INDEX', TRIM(B.TABLE_NAME), "
                  "TRIM(B.SCHEMA_NAME), ' ', A.CREATE_TIME FROM RDBII_SYSTEM.RDBII_INDEX A  LEFT OUTER JOIN "
                  "RDBII_SYSTEM.RDBII_TABLE B ON B.DB_CODE = A.DB_CODE AND B.SCHEMA_CODE = A.SCHEMA_CODE AND "
                  "B.TABLE_CODE = A.TABLE_CODE WHERE B.DB_CODE = " +
                      dbCode + " AND TRIM(B.SCHEMA_NAME) = 'SALES' AND TRIM(A.INDEX_DSO_NAME) LIKE'%'")[0][4],
            "ORDERS");
  EXPECT_EQ(
      Query(
          *session,
          "SELECT 'SEQUENCE', TRIM(A.SEQUENCE_NAME), TRIM(A.SCHEMA_NAME), 'SEQUENCE',  CAST(A.START_WITH_VAL "
          "AS VARCHAR(19)), CAST(A.MIN_VAL AS VARCHAR(19)), CAST(A.MAX_VAL AS VARCHAR(18)), "
          "CAST(A.INCREMENT_VAL AS VARCHAR(18)), A.CYCLE_SPEC, A.ORDER_SPEC, A.CACHE_VAL, A.CREATE_TIME FROM "
          "RDBII_SYSTEM.RDBII_SEQUENCE A  WHERE TRIM(A.DB_NAME) = 'ORVSAMPLE' AND TRIM(A.SCHEMA_NAME) = "
          "'SALES' AND TRIM(A.SEQUENCE_NAME) LIKE '%'")[0][4],
      "1000");
  std::string all =
      "SELECT TRIM(OBJECT_TYPE), TRIM(OBJECT_NAME), TRIM(SCHEMA_NAME), TRIM(OBJECT_TYPE) OBJECT_TYPE, "
      "TRIM(CREATE_TIME), COMMENT_VALUE FROM (SELECT 'TABLE' OBJECT_TYPE, TRIM(A.TABLE_NAME) OBJECT_NAME, "
      "TRIM(A.SCHEMA_NAME) SCHEMA_NAME, A.CREATE_TIME, B.COMMENT_VALUE COMMENT_VALUE , A.DB_CODE DB_CODE "
      "FROM "
      "RDBII_SYSTEM.RDBII_TABLE A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT B ON A.TABLE_CODE = "
      "B.TABLE_CODE AND "
      "B.COMMENT_TYPE = 'TV' WHERE (A.TABLE_TYPE = 'BS' OR A.TABLE_TYPE = 'TD' OR A.TABLE_TYPE = 'TP') UNION "
      "SELECT 'INDEX' OBJECT_TYPE, TRIM(A.INDEX_DSO_NAME) OBJECT_NAME, TRIM(B.SCHEMA_NAME) SCHEMA_NAME, "
      "A.CREATE_TIME, C.COMMENT_VALUE COMMENT_VALUE, A.DB_CODE DB_CODE FROM RDBII_SYSTEM.RDBII_INDEX A LEFT "
      "OUTER "
      "JOIN RDBII_SYSTEM.RDBII_TABLE B ON A.TABLE_CODE = B.TABLE_CODE AND A.DB_CODE = B.DB_CODE AND "
      "A.SCHEMA_CODE = B.SCHEMA_CODE LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT C ON A.DB_CODE = C.DB_CODE "
      "AND "
      "A.SCHEMA_CODE = C.SCHEMA_CODE AND A.INDEX_DSO_CODE = C.INDEX_DSO_CODE UNION SELECT 'VIEW' "
      "OBJECT_TYPE, "
      "TRIM(A.TABLE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME, A.CREATE_TIME, B.COMMENT_VALUE , "
      "A.DB_CODE DB_CODE FROM RDBII_SYSTEM.RDBII_TABLE A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT B ON "
      "A.TABLE_CODE = B.TABLE_CODE AND B.COMMENT_TYPE = 'TV' WHERE (A.TABLE_TYPE = 'VW') UNION SELECT "
      "'PROCEDURE' OBJECT_TYPE, TRIM(A.PROCEDURE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME, "
      "A.CREATE_TIME, B.COMMENT_VALUE COMMENT_VALUE , A.DB_CODE DB_CODE FROM RDBII_SYSTEM.RDBII_PROC A LEFT "
      "OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT B ON A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = B.SCHEMA_CODE "
      "AND "
      "A.PROCEDURE_CODE = B.TABLE_CODE WHERE A.PROCEDURE_TYPE = 1 AND ROUTINE_TYPE = 0  UNION SELECT "
      "'FUNCTION' "
      "OBJECT_TYPE, TRIM(A.PROCEDURE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME, A.CREATE_TIME, "
      "B.COMMENT_VALUE COMMENT_VALUE , A.DB_CODE DB_CODE FROM RDBII_SYSTEM.RDBII_PROC A LEFT OUTER JOIN "
      "RDBII_SYSTEM.RDBII_COMMENT B ON A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = B.SCHEMA_CODE AND "
      "A.PROCEDURE_CODE = B.TABLE_CODE WHERE A.PROCEDURE_TYPE = 2  UNION SELECT 'TRIGGER' OBJECT_TYPE, "
      "TRIM(A.TRIG_NAME) OBJECT_NAME, TRIM(A.TRIG_SCHEMA_NAME) SCHEMA_NAME, A.CREATE_TIME, B.COMMENT_VALUE , "
      "A.TRIG_DB_CODE DB_CODE FROM RDBII_SYSTEM.RDBII_TRIGGER A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT B "
      "ON "
      "A.TRIG_DB_CODE = B.DB_CODE AND A.TRIG_SCHEMA_CODE = B.SCHEMA_CODE AND A.TRIG_CODE = B.TABLE_CODE  "
      "UNION "
      "SELECT 'SEQUENCE' OBJECT_TYPE, TRIM(A.SEQUENCE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME, "
      "A.CREATE_TIME, '' COMMENT_VALUE , A.DB_CODE DB_CODE FROM RDBII_SYSTEM.RDBII_SEQUENCE A) ALL_OBJECT  "
      "WHERE "
      "DB_CODE = " +
      dbCode +
      " AND TRIM(SCHEMA_NAME) = 'SALES' AND UPPER(TRIM(SCHEMA_NAME)) = 'SALES' AND "
      "TRIM(OBJECT_TYPE) LIKE '%' AND TRIM(OBJECT_NAME) LIKE'%' ORDER BY 1, 2";
  Rows objects = Query(*session, all);
  std::vector<std::string> kinds;
  for (const auto& row : objects) kinds.push_back(row[0] + " " + row[1]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"FUNCTION TAX_RATE", "INDEX ORDERS_CUST", "PROCEDURE ADD_ORDER",
                                             "SEQUENCE ORDER_SEQ", "TABLE CUSTOMER", "TABLE ORDERS",
                                             "TRIGGER ORDERS_CHECK", "VIEW CUSTOMER_ORDERS"}));
}

// A value its column's type cannot hold is refused with the server's
// message, by INSERT and UPDATE alike; a value of the type is kept. A
// character column read by INSERT ... SELECT is no value of a number, date
// or time column, whatever its text, and a character column refuses it
// only for its length.
TEST_F(StandinTest, RefusesValuesTheirColumnsTypeCannotHold) {
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  Exec(*session, "CREATE SCHEMA S1");
  testing_odbc::RunDdl(*session,
       "CREATE TABLE S1.V (SI SMALLINT, I INTEGER, DE DECIMAL(7,2), NU NUMERIC, FL FLOAT, RE REAL, "
       "DP DOUBLE PRECISION, DT DATE, TI TIME, TM TIMESTAMP, CV VARCHAR(3), T VARCHAR(40))");
  const char kRefused[] = "JYP5017E";
  struct Case {
    const char* column;
    const char* value;  // a literal
    bool kept;
  } cases[] = {
      {"SI", "'12'", true},         {"SI", "'x'", false},         {"I", "'first'", false},
      {"I", "'it''s'", false},      {"I", "''", false},           {"I", "42", true},
      {"DE", "'12.5'", true},       {"DE", "'1,5'", false},       {"NU", "'abc'", false},
      {"FL", "'1e3'", true},        {"FL", "'x'", false},         {"RE", "'x'", false},
      {"DP", "'-0.5'", true},       {"DP", "'x'", false},         {"DT", "'2024-02-29'", true},
      {"DT", "'2024-02-29T10:00:00.000'", false}, {"DT", "'tomorrow'", false}, {"DT", "20240229", false},
      {"TI", "'10:20:30'", true},   {"TI", "'10:20'", true},      {"TI", "'25 past'", false},
      {"TM", "'2024-02-29 10:20:30.5'", true}, {"TM", "'2024-02-29 10'", false}, {"CV", "'abcd'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " = " + c.value);
    const std::string column = c.column;
    const std::string inserted =
        ErrorOf([&] { Exec(*session, "INSERT INTO S1.V (" + column + ") VALUES (" + c.value + ")"); });
    const std::string selected = ErrorOf([&] {
      Exec(*session, "INSERT INTO S1.V (" + column + ", T) VALUES (NULL, 'row')");
      Exec(*session, "DELETE FROM S1.V WHERE T = 'src'");
      Exec(*session, std::string("INSERT INTO S1.V (T) VALUES ('src')"));
      Exec(*session, "UPDATE S1.V SET T = " + std::string(c.value) + " WHERE T = 'src'");
      // T holds the literal's text: compared as a string.
      const std::string text = c.value[0] == '\'' ? std::string(c.value) : "'" + std::string(c.value) + "'";
      Exec(*session, "INSERT INTO S1.V (" + column + ") SELECT T FROM S1.V WHERE T = " + text);
    });
    const std::string updated =
        ErrorOf([&] { Exec(*session, "UPDATE S1.V SET " + column + " = " + c.value + " WHERE T = 'row'"); });
    const bool number = column != "DT" && column != "TI" && column != "TM";
    for (const std::string* error : {&inserted, &selected, &updated}) {
      if (error == &selected && column != "CV") {
        EXPECT_NE(error->find(number ? "JYP9142E" : kRefused), std::string::npos) << *error;
        EXPECT_NE(error->find(number ? column + " = T" : "V." + column), std::string::npos) << *error;
      } else if (c.kept) {
        EXPECT_EQ(*error, "");
      } else if (column == "CV") {
        EXPECT_NE(error->find("JYP5013E"), std::string::npos) << *error;
      } else {
        EXPECT_NE(error->find(kRefused), std::string::npos) << *error;
        EXPECT_NE(error->find("V." + column), std::string::npos) << *error;
      }
    }
  }
}

// A statement run as the program runs it: rewritten, handed to the
// session first, then to SQLite; its failure as the session words it.
std::string ProgramRunError(platform::SqlSession& session, const std::string& sql) {
  const std::string text = session.Rewrite(sql);
  const auto done = qScopeGuard([&session] { session.StatementDone(); });
  try {
    if (session.Intercept(text)) return "";
  } catch (const platform::SqlError& e) {
    return e.what();
  }
  QSqlQuery q(session.Database());
  return q.exec(QString::fromStdString(text)) ? "" : session.ErrorText(q);
}

// What SQLite or Qt's driver says reaches the user in the server's words
// and with a code, never as SQLite's own text.
TEST(StandinMessages, SqliteAndDriverTextsAreWordedAsTheServers) {
  struct Case {
    QSqlError error;  // driver text, database text
    const char* worded;
  };
  const Case cases[] = {
      {QSqlError("Unable to execute statement", "database is locked"),
       "JYP5006E 他のトランザクションが占有している資源を待ちましたが、待ち時間を超えました"},
      {QSqlError("Unable to commit transaction", "cannot commit - no transaction is active"),
       "JYP3503E 確定または取り消しの対象となるトランザクションがありません"},
      {QSqlError("Unable to rollback transaction", "cannot rollback - no transaction is active"),
       "JYP3503E 確定または取り消しの対象となるトランザクションがありません"},
      {QSqlError("Unable to fetch row", "No query"),
       "JYP3012E 実行する文がありません。注釈と空白だけのテキストは実行できません"},
      {QSqlError("Unable to execute multiple statements at a time", "not an error"),
       "JYP3010E 複数のSQL文を1つの文として実行することはできません"},
      {QSqlError("Unable to execute statement", "no such table: S1.T"), "JYP7202E 表またはビューが存在しません: S1.T"},
      {QSqlError("Unable to execute statement", "no such column: A, while compiling"), "JYP7205E 列が存在しません: \"A\""},
      {QSqlError("Unable to execute statement", "near \"/\": syntax error"), "JYP9010E 構文に誤りがあります: /"},
      {QSqlError("Unable to execute statement", "unrecognized token: \"'x\""), "JYP9010E 構文に誤りがあります: 'x"},
      {QSqlError("Unable to execute statement", "incomplete input"), "JYP9010E 構文に誤りがあります: (文の終わり)"},
      {QSqlError("Unable to execute statement", "UNIQUE constraint failed: T.A, T.B"),
       "JYP5018E 一意性制約に違反する値は格納できません: T.A, T.B"},
      {QSqlError("Unable to execute statement", "CHECK constraint failed: A > 0"),
       "JYP5019E 検査制約に違反する値は格納できません: A > 0"},
      {QSqlError("Unable to execute statement", "FOREIGN KEY constraint failed"),
       "JYP5020E 参照制約に違反するため処理できません"},
      {QSqlError("Unable to execute statement", "table T already exists"),
       "JYP9028E 同じ名前の表またはビューが既に定義されています: T"},
      {QSqlError("Unable to execute statement", "table S1.T has 2 columns but 1 values were supplied"),
       "JYP9029E 列の数と値の数が一致しません"},
      {QSqlError("Unable to execute statement", "2 values for 1 columns"), "JYP9029E 列の数と値の数が一致しません"},
      {QSqlError("Unable to execute statement", "ambiguous column name: A"), "JYP9030E 列名があいまいです: A"},
      {QSqlError("Unable to execute statement",
                 "SELECTs to the left and right of UNION ALL do not have the same number of result columns"),
       "JYP9031E 集合演算の左右で列の数が一致しません: UNION ALL"},
      {QSqlError("Unable to execute statement", "1st ORDER BY term out of range - should be between 1 and 2"),
       "JYP9032E ORDER BY または GROUP BY の列番号が選択リストの範囲外です"},
      {QSqlError("Unable to execute statement", "misuse of aggregate: SUM()"),
       "JYP9035E 集合関数はこの位置には指定できません: SUM()"},
      {QSqlError("Unable to execute statement", "cannot join using column Z - column not present in both tables"),
       "JYP7205E 列が存在しません: \"Z\""},
      {QSqlError("Unable to execute statement", "expected 3 columns for 'V' but got 2"),
       "JYP9053E ビューの列名の数と問合せの列の数が一致しません: V"},
      // Words SQLite may add later: the stand-in's code before them.
      {QSqlError("Unable to execute statement", "too many terms in compound SELECT"),
       "JYP9099E スタンドインは文を処理できませんでした: too many terms in compound SELECT"},
      // A text that is the server's already stays itself.
      {QSqlError("Unable to execute statement", "JYP9003E 削除するオブジェクトが存在しません: S1.T"),
       "JYP9003E 削除するオブジェクトが存在しません: S1.T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.databaseText().toStdString());
    const std::string worded = symfoware::ServerErrorText(symfoware::FailureText(c.error));
    EXPECT_EQ(worded, c.worded);
  }
}

// A lock waited for in vain names the statement that waited and the session
// holding the lock; a COMMIT or ROLLBACK sent as a statement ends the open
// transaction as a server's does, and with none open is no error.
TEST_F(StandinTest, WordsALockWaitedForInVainAndTakesCommitsOfScripts) {
  auto holder = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  Exec(*holder, "CREATE SCHEMA S1");
  ExecDescribed(*holder, "CREATE TABLE S1.L (A INTEGER)");
  auto waiter = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  // The server's wait, cut short for the test.
  constexpr int kWaitMillis = 50;
  sqlite3_busy_timeout(symfoware::SqliteHandle(waiter->Database()), kWaitMillis);
  symfoware::SetTableLockWaitForTests(kWaitMillis);
  const auto serverWait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });

  ASSERT_TRUE(holder->Database().transaction());
  EXPECT_EQ(ProgramRunError(*holder, "INSERT INTO S1.L VALUES (1)"), "");
  const std::string locked = ProgramRunError(*waiter, "INSERT INTO S1.L VALUES (2)");
  EXPECT_EQ(locked,
            "[Symfoware Stand-in] JYP5006E 他のトランザクションが占有している資源を待ちましたが、待ち時間を超えました。"
            "待っていた文: INSERT INTO S1.L VALUES (2) / 占有しているセッション: 利用者 ADMIN (最後に実行した文: "
            "INSERT INTO S1.L VALUES (1))");
  // The same for a statement the catalogue runs itself.
  const std::string ddlLocked = ProgramRunError(*waiter, "ALTER TABLE S1.L ADD(B INTEGER)");
  EXPECT_NE(ddlLocked
                .find("待っていた文: ALTER TABLE S1.L ADD(B INTEGER) / 占有しているセッション: 利用者 ADMIN"),
            std::string::npos) << ddlLocked;

  // A script's COMMIT: the rows are the other session's to see, and the
  // connection's transaction goes on.
  EXPECT_EQ(ProgramRunError(*holder, "COMMIT"), "");
  EXPECT_EQ(Query(*waiter, "SELECT COUNT(*) FROM S1.L"), Rows{{"1"}});
  EXPECT_EQ(ProgramRunError(*holder, "INSERT INTO S1.L VALUES (3)"), "");
  EXPECT_EQ(ProgramRunError(*holder, "rollback work;"), "");
  EXPECT_TRUE(holder->Database().commit()) << holder->Database().lastError().text().toStdString();
  EXPECT_EQ(Query(*waiter, "SELECT A FROM S1.L"), Rows{{"1"}});
  // Nothing open: nothing to end, and no error.
  for (const char* end : {"COMMIT", "ROLLBACK", "Commit Work ;"}) EXPECT_EQ(ProgramRunError(*holder, end), "") << end;
  // Another process's lock: its holder is not known here.
  holder.reset();
  QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-process");
  {
    other.setDatabaseName(QString::fromStdString(odbc_.Path("ORVTEST") + "/S1.sqlite"));
    ASSERT_TRUE(other.open());
    QSqlQuery hold(other);
    ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE"));
    EXPECT_NE(ProgramRunError(*waiter, "INSERT INTO S1.L VALUES (4)")
                  .find("/ 占有しているセッション: 不明 (このプロセスのセッションではありません)"),
              std::string::npos);
    ASSERT_TRUE(hold.exec("ROLLBACK"));
    other.close();
  }
  other = QSqlDatabase();
  QSqlDatabase::removeDatabase("other-process");
}

// Dates and times hold to the calendar and the clock; an exact number is
// kept as its column keeps it: an integer column's rounded to an integer, a
// DECIMAL's to its scale, half away from zero. Written as a literal, bound,
// or updated, and only in the table written (another schema has one of
// the same name).
TEST_F(StandinTest, KeepsDatesOnTheCalendarAndExactNumbersAsTheirColumnsHoldThem) {
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  for (const char* schema : {"S1", "S2"}) {
    Exec(*session, std::string("CREATE SCHEMA ") + schema);
    ExecDescribed(*session, std::string("CREATE TABLE ") + schema +
                                ".K (ID INTEGER, DT DATE, TI TIME, TM TIMESTAMP, I INTEGER, S SMALLINT, "
                                "D DECIMAL(5,2), N NUMERIC(4))");
  }
  Exec(*session, "INSERT INTO S2.K (ID, I, D) VALUES (1, 7, 7.5)");
  const char kNotOfType[] = "JYP5017E";
  const char kOutOfRange[] = "JYP5016E";
  struct Case {
    const char* column;
    QVariant value;
    const char* kept;     // as read back; empty: refused
    const char* refusal;
  };
  const Case cases[] = {
      {"DT", "2024-02-29", "2024-02-29", ""},
      {"DT", "2023-02-29", "", kNotOfType},
      {"DT", "2024-02-30", "", kNotOfType},
      {"DT", "1900-02-29", "", kNotOfType},
      {"DT", "2000-02-29", "2000-02-29", ""},
      {"DT", "2023-13-45", "", kNotOfType},
      {"DT", "2023-04-31", "", kNotOfType},
      {"DT", "0000-01-01", "", kNotOfType},
      {"DT", "9999-12-31", "9999-12-31", ""},
      {"TI", "23:59:59", "23:59:59", ""},
      {"TI", "25:61", "", kNotOfType},
      {"TI", "12:60", "", kNotOfType},
      {"TI", "12:00:60", "", kNotOfType},
      {"TM", "2024-00-00 99:99:99", "", kNotOfType},
      {"TM", "2024-12-31 24:00:00", "", kNotOfType},
      {"TM", "2024-12-31 00:00:00.5", "2024-12-31 00:00:00.5", ""},
      {"I", 2.5, "3", ""},
      {"I", ".51", "1", ""},
      {"I", "-2.5", "-3", ""},
      {"I", 2.4999, "2", ""},
      {"I", 2147483647.4, "2147483647", ""},
      {"I", 2147483647.5, "", kOutOfRange},
      {"S", "-32768.4", "-32768", ""},
      {"D", 1.005, "1.01", ""},
      {"D", "-2.675", "-2.68", ""},
      {"D", "999.994", "999.99", ""},
      {"D", "999.995", "", kOutOfRange},
      {"N", 12.5, "13", ""},
  };
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " = " + c.value.toString().toStdString());
    ++id;
    const std::string column = c.column;
    // Inserted with the value bound, then updated to it as a literal.
    const std::string inserted = ErrorOf(
        [&] { Query(*session, "INSERT INTO S1.K (ID, " + column + ") VALUES (?, ?)", {id, c.value}); });
    Exec(*session, "INSERT INTO S1.K (ID) VALUES (" + std::to_string(-id) + ")");
    const QString literal = c.value.typeId() == QMetaType::QString ? "'" + c.value.toString() + "'"
                                                                   : QString::number(c.value.toDouble(), 'g',
                                                                                     QLocale::FloatingPointShortest);
    const std::string updated = ErrorOf([&] {
      Exec(*session, "UPDATE S1.K SET " + column + " = " + literal.toStdString() + " WHERE ID = " +
                         std::to_string(-id));
    });
    // The values as the program reads them, and how SQLite keeps them (its
    // typeof is no user's).
    const std::string rowsRead =
        " FROM S1.K WHERE ID IN (" + std::to_string(id) + ", " + std::to_string(-id) + ") ORDER BY ID";
    const Rows values = Query(*session, "SELECT " + column + rowsRead);
    const Rows kinds = testing_odbc::DirectQuery(*session, "SELECT typeof(" + column + ")" + rowsRead);
    ASSERT_EQ(values.size(), kinds.size());
    Rows read;
    for (size_t i = 0; i < values.size(); ++i) read.push_back({values[i][0], kinds[i][0]});
    if (*c.kept) {
      EXPECT_EQ(inserted, "");
      EXPECT_EQ(updated, "");
      ASSERT_EQ(read.size(), 2u);
      for (const std::vector<std::string>& row : read) {
        EXPECT_EQ(row[0], c.kept);
        if (column == "I" || column == "S" || column == "N") {
          EXPECT_EQ(row[1], "integer");
        }
      }
    } else {
      EXPECT_NE(inserted.find(c.refusal), std::string::npos) << inserted;
      EXPECT_NE(updated.find(c.refusal), std::string::npos) << updated;
      EXPECT_EQ(read, (Rows{{"", "null"}}));
    }
  }
  EXPECT_EQ(Query(*session, "SELECT ID, I, D FROM S2.K"), (Rows{{"1", "7", "7.5"}}));
}

// A length or scale on a type that takes none is refused, as the server
// refuses it; the table is not made.
TEST_F(StandinTest, RefusesALengthOnATypeThatTakesNone) {
  auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  Exec(*session, "CREATE SCHEMA S1");
  for (const char* type : {"INTEGER(50)", "SMALLINT (4)", "REAL(5)", "DOUBLE PRECISION(8)", "DATE(10)", "TIME(0)",
                           "TIMESTAMP(6)"}) {
    SCOPED_TRACE(type);
    EXPECT_NE(ErrorOf([&] { Exec(*session, std::string("CREATE TABLE S1.L (MEMO ") + type + ")"); }).find("JYP3011E"),
              std::string::npos);
    EXPECT_EQ(testing_odbc::DirectQuery(*session, "SELECT COUNT(*) FROM S1.sqlite_master WHERE name = 'L'"), (Rows{{"0"}}));
  }
  Exec(*session, "CREATE TABLE S1.L (MEMO VARCHAR(50), N DECIMAL(5, 2), F FLOAT(10), C CHAR(5) DEFAULT 'DATE(')");
}

}  // namespace
