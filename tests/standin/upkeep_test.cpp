// DDL run as orv runs it (intercepted or executed, then reported to the
// session): the catalogue after it, and the failures a test asks for.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <map>

#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/standin.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

using testing_odbc::DirectQuery;
using testing_odbc::SqliteQuery;

using testing_odbc::RunDdl;

// Runs one statement through RunDdl and returns the message of the platform::SqlError it throws,
// or an empty string when it runs; other exception types pass on to the test. Callers compare with
// "" to require success, and search the message for a server code such as JYP9003E to require a
// particular refusal.
std::string DdlErrorOf(platform::SqlSession& session, const std::string& sql) {
  try {
    RunDdl(session, sql);
  } catch (const platform::SqlError& e) {
    return e.what();
  }
  return "";
}

// Names of the objects of schema S1 in the catalogue, by kind, and of the
// tables and views SQLite holds there.
Rows CatalogueObjects(platform::SqlSession& session) {
  // Three lists joined and sorted by kind, then name. The first is what ALL_OBJECTS shows as owned
  // by S1. The second is every index name in RDBII_INDEX, not filtered by schema. The third is the
  // tables, views and indexes in SQLite's sqlite_master for schema S1. The fixed order lets whole
  // lists be compared, and lets a test drop rows from a snapshot and still match. T1's CHAR key
  // shows as sqlite_autoindex_T1_1 because SQLite makes that index for a key that is not an
  // INTEGER row number.
  return DirectQuery(session,
               "SELECT OBJECT_TYPE, OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = 'S1' "
               "UNION ALL SELECT 'INDEX', INDEX_DSO_NAME FROM RDBII_SYSTEM.RDBII_INDEX "
               "UNION ALL SELECT 'SQLITE', name FROM S1.sqlite_master WHERE type IN ('table', 'view', 'index') "
               "ORDER BY 1, 2");
}

// Catalogue rows that still carry a code no object has any more.
Rows OrphanRows(platform::SqlSession& session) {
  // Each branch lists, tagged by kind, the rows of one catalogue table whose reference matches no
  // live owner. These are columns and column usages without their table, and index usages ('I')
  // without their index. They are also privileges whose code is no table, procedure, trigger or
  // sequence, descriptions without table or procedure, procedure columns and sequence values
  // without owner, and DSI status rows. DSI rows are matched by TABLE_NAME, not by code. The tests
  // require an empty result after drops.
  return DirectQuery(session,
               "SELECT 'COLUMN', COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN WHERE TABLE_CODE NOT IN "
               "(SELECT TABLE_CODE FROM RDBII_SYSTEM.RDBII_TABLE) "
               "UNION ALL SELECT 'USAGE', LIST_TYPE FROM RDBII_SYSTEM.RDBII_COLUMN_USAGE WHERE TABLE_CODE NOT IN "
               "(SELECT TABLE_CODE FROM RDBII_SYSTEM.RDBII_TABLE) OR (LIST_TYPE = 'I' AND OBJECT_CODE NOT IN "
               "(SELECT INDEX_DSO_CODE FROM RDBII_SYSTEM.RDBII_INDEX)) "
               "UNION ALL SELECT 'PRIVILEGE', PRIVILEGE_TYPE FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE TABLE_CODE NOT IN "
               "(SELECT TABLE_CODE FROM RDBII_SYSTEM.RDBII_TABLE UNION SELECT PROCEDURE_CODE FROM "
               "RDBII_SYSTEM.RDBII_PROC UNION SELECT TRIG_CODE FROM RDBII_SYSTEM.RDBII_TRIGGER UNION SELECT "
               "SEQUENCE_CODE FROM RDBII_SYSTEM.RDBII_SEQUENCE) "
               "UNION ALL SELECT 'DESCRIPTION', DESC_TYPE FROM RDBII_SYSTEM.RDBII_DESCRIPTION WHERE OBJECT_CODE NOT IN "
               "(SELECT TABLE_CODE FROM RDBII_SYSTEM.RDBII_TABLE UNION SELECT PROCEDURE_CODE FROM "
               "RDBII_SYSTEM.RDBII_PROC) "
               "UNION ALL SELECT 'PROC_COL', COLUMN_NAME FROM RDBII_SYSTEM.RDBII_PROC_COL WHERE PROCEDURE_CODE NOT IN "
               "(SELECT PROCEDURE_CODE FROM RDBII_SYSTEM.RDBII_PROC) "
               "UNION ALL SELECT 'SEQ_VALUE', SEQ_NUM FROM RDBII_SYSTEM.RDBII_OBJECT_SEQ WHERE SEQ_CODE NOT IN "
               "(SELECT SEQUENCE_CODE FROM RDBII_SYSTEM.RDBII_SEQUENCE) "
               "UNION ALL SELECT 'DSI', NAME FROM RDBII_SYSTEM.RDBII_DSI_STATUS WHERE TABLE_NAME NOT IN "
               "(SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE)");
}

// Schema S1 with tables T1 (a key, an index, a storage row and two views
// over it, one on the other) and T2 (a trigger on it), a procedure, a
// function and a sequence with its current value. Routines, triggers and
// sequences exist in the catalogue alone, as the sample writes them.
class UpkeepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    odbc_.CreateStandin("ADMIN", "secret");
    session_ = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    for (const char* sql : {
             "CREATE SCHEMA S1",
             "CREATE TABLE S1.T1 (C1 CHAR(4) NOT NULL PRIMARY KEY, C2 INTEGER)",
             "CREATE TABLE S1.T2 (K INTEGER)",
             "CREATE INDEX S1.I1 ON T1 (C2)",
             "CREATE VIEW S1.V1 AS SELECT C1, C2 FROM T1",
             "CREATE VIEW S1.V2 AS SELECT C1 FROM V1",
             "INSERT INTO S1.T1 VALUES ('A', 1)",
         })
      RunDdl(*session_, sql);
    // Suffix for the INSERT ... SELECT statements below: each row takes DB_CODE and SCHEMA_CODE
    // from S1's RDBII_SCHEMA row, so it lands in the schema CREATE SCHEMA made. Were that row
    // missing, the SELECT would give nothing and no row would be written.
    const std::string schema =
        " FROM RDBII_SYSTEM.RDBII_SCHEMA S WHERE S.SCHEMA_NAME = 'S1'";
    // Codes 901 to 904 are fixed for P1, F1, TR1 and SQ1, so privileges, the procedure's column
    // and description, and the sequence value can name them; later tests look these objects up by
    // the same numbers. TR1 takes T2's TABLE_CODE as its event table, which is what lets a drop of
    // T2 take it along. The stored sequence value 7 is read back by the rollback test, and the DSI
    // status row hangs off index I1.
    for (const std::string& sql : std::vector<std::string>{
             "INSERT INTO RDBII_SYSTEM.RDBII_PROC SELECT S.DB_CODE, S.DB_NAME, S.SCHEMA_CODE, 'S1', 901, 'P1', "
             "'ADMIN', 1, 0, ''" + schema,
             "INSERT INTO RDBII_SYSTEM.RDBII_PROC SELECT S.DB_CODE, S.DB_NAME, S.SCHEMA_CODE, 'S1', 902, 'F1', "
             "'ADMIN', 2, 0, ''" + schema,
             "INSERT INTO RDBII_SYSTEM.RDBII_PROC_COL SELECT S.DB_CODE, S.SCHEMA_CODE, 901, 1, 'A', 1, 6, 'YES', "
             "NULL, NULL, NULL" + schema,
             "INSERT INTO RDBII_SYSTEM.RDBII_DESCRIPTION SELECT S.DB_CODE, S.SCHEMA_CODE, 901, 'P', 'BEGIN END'" +
                 schema,
             "INSERT INTO RDBII_SYSTEM.RDBII_TRIGGER (TRIG_DB_CODE, TRIG_SCHEMA_NAME, TRIG_CODE, TRIG_NAME, "
             "EVENT_OBJ_TBL_CODE) SELECT S.DB_CODE, 'S1', 903, 'TR1', T.TABLE_CODE FROM RDBII_SYSTEM.RDBII_SCHEMA S, "
             "RDBII_SYSTEM.RDBII_TABLE T WHERE S.SCHEMA_NAME = 'S1' AND T.TABLE_NAME = 'T2'",
             "INSERT INTO RDBII_SYSTEM.RDBII_SEQUENCE (DB_CODE, SCHEMA_NAME, SEQUENCE_CODE, SEQUENCE_NAME) "
             "SELECT S.DB_CODE, 'S1', 904, 'SQ1'" + schema,
             "INSERT INTO RDBII_SYSTEM.RDBII_OBJECT_SEQ SELECT S.DB_CODE, 904, 7" + schema,
             "INSERT INTO RDBII_SYSTEM.RDBII_PRIVILEGES SELECT 'ADMIN', 'ADMIN', S.DB_CODE, S.SCHEMA_CODE, C.CODE, "
             "'PR', 'EXECUTE', 'YES' FROM RDBII_SYSTEM.RDBII_SCHEMA S, (SELECT 901 CODE UNION SELECT 902 UNION "
             "SELECT 903 UNION SELECT 904) C WHERE S.SCHEMA_NAME = 'S1'",
             "INSERT INTO RDBII_SYSTEM.RDBII_DSI_STATUS SELECT S.DB_CODE, 'ORVTEST', 'S1', 'T1', 'I1', 'I1_DSI', 1, "
             "'I'" + schema,
         })
      testing_odbc::WriteCatalogue(*session_, sql);
    // Empties the journal so each test's journal starts with its own first statement; tests index
    // into it (at(4), [0]) and count it (size() == 1) on that basis.
    symfoware::ClearStatementJournal();
  }

  testing_odbc::OdbcFixture odbc_;
  std::unique_ptr<platform::SqlSession> session_;
};

// Checks the fixture as both the catalogue and SQLite see it. It then runs each drop from a
// savepoint and requires that exactly the listed rows vanished and no orphan rows were left.
TEST_F(UpkeepTest, DescribesWhatIsCreatedAndForgetsWhatIsDropped) {
  EXPECT_EQ(CatalogueObjects(*session_),
            (Rows{{"FUNCTION", "F1"}, {"INDEX", "I1"}, {"PROCEDURE", "P1"}, {"SEQUENCE", "SQ1"}, {"SQLITE", "I1"},
                  {"SQLITE", "T1"}, {"SQLITE", "T2"}, {"SQLITE", "V1"}, {"SQLITE", "V2"},
                  {"SQLITE", "sqlite_autoindex_T1_1"}, {"TABLE", "T1"}, {"TABLE", "T2"}, {"TRIGGER", "TR1"},
                  {"VIEW", "V1"}, {"VIEW", "V2"}}));
  // C1 is NOT NULL through its key, so NO; C2 has no constraint, so YES. ORDINAL_POSITION keeps
  // the declared order.
  EXPECT_EQ(DirectQuery(*session_,
                  "SELECT C.COLUMN_NAME, C.NULLABLE FROM RDBII_SYSTEM.RDBII_COLUMN C, RDBII_SYSTEM.RDBII_TABLE T "
                  "WHERE C.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'T1' ORDER BY C.ORDINAL_POSITION"),
            (Rows{{"C1", "NO"}, {"C2", "YES"}}));

  // Each statement leaves exactly what remains, and never a row whose
  // object is gone. Every case starts from the fixture again.
  struct Case {
    const char* statement;
    // Rows of CatalogueObjects this statement must remove; every other row of the snapshot must
    // remain.
    Rows gone;
  };
  // CASCADE on T1 takes I1, the autoindex and both views, since V2 reads V1; dropping V1 takes V2
  // for the same reason. The V2 and T2 lines vary only the spelling: lower-case keywords with a
  // quoted name, a trailing semicolon, comments and blanks around the dot. Dropping T2 takes TR1,
  // whose event table it is. Dropping P1 or F1 must also remove their privileges, procedure column
  // and description, which OrphanRows checks.
  const Case cases[] = {
      {"DROP TABLE S1.T1 CASCADE",
       {{"INDEX", "I1"}, {"SQLITE", "I1"}, {"SQLITE", "T1"}, {"SQLITE", "V1"}, {"SQLITE", "V2"},
        {"SQLITE", "sqlite_autoindex_T1_1"}, {"TABLE", "T1"}, {"VIEW", "V1"}, {"VIEW", "V2"}}},
      {"DROP VIEW S1.V1 CASCADE", {{"SQLITE", "V1"}, {"SQLITE", "V2"}, {"VIEW", "V1"}, {"VIEW", "V2"}}},
      {"drop view s1.\"V2\"", {{"SQLITE", "V2"}, {"VIEW", "V2"}}},
      {"DROP TABLE S1.T2;", {{"SQLITE", "T2"}, {"TABLE", "T2"}, {"TRIGGER", "TR1"}}},
      {"DROP /* gone */ TABLE S1 . T2 -- with its trigger\n", {{"SQLITE", "T2"}, {"TABLE", "T2"}, {"TRIGGER", "TR1"}}},
      {"DROP DSO I1 CASCADE", {{"INDEX", "I1"}, {"SQLITE", "I1"}}},
      {"DROP PROCEDURE S1.P1", {{"PROCEDURE", "P1"}}},
      {"DROP FUNCTION S1.F1 CASCADE", {{"FUNCTION", "F1"}}},
      {"DROP TRIGGER S1.TR1", {{"TRIGGER", "TR1"}}},
      {"DROP SEQUENCE S1.SQ1", {{"SEQUENCE", "SQ1"}}},
  };
  // Snapshot taken once; every case's expectation is derived from it, so each case must start from
  // this same state.
  const Rows before = CatalogueObjects(*session_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    // ROLLBACK TO and then RELEASE below put back every SQLite object and catalogue row the
    // statement changed. They also close the savepoint, so the next case opens a fresh one.
    DirectQuery(*session_, "SAVEPOINT CASE_START");
    RunDdl(*session_, c.statement);
    Rows expected;
    // Filtering the sorted snapshot keeps its order, so the result compares directly. Example: for
    // DROP PROCEDURE S1.P1 only {"PROCEDURE", "P1"} goes, and the other fourteen of the fifteen
    // rows stay.
    for (const auto& row : before)
      if (std::find(c.gone.begin(), c.gone.end(), row) == c.gone.end()) expected.push_back(row);
    EXPECT_EQ(CatalogueObjects(*session_), expected);
    EXPECT_EQ(OrphanRows(*session_), Rows{});
    DirectQuery(*session_, "ROLLBACK TO CASE_START");
    DirectQuery(*session_, "RELEASE CASE_START");
  }
  // Proves the savepoints undid every case, so no case saw another's effects.
  EXPECT_EQ(CatalogueObjects(*session_), before);
}

// A table or view made gives its owner each privilege on it, grantable,
// in rows of its database, schema and code.
TEST_F(UpkeepTest, ATableOrViewMadeGivesItsOwnerEachPrivilegeOnItGrantable) {
  RunDdl(*session_, "CREATE TABLE S1.OWNED (K INTEGER)");
  RunDdl(*session_, "CREATE VIEW S1.OWNED_VIEW AS SELECT K FROM S1.OWNED");
  // The subquery feeds rows in PRIVILEGE_TYPE order for GROUP_CONCAT to list. Grouping by grantor,
  // grantee, type and grantable gives one row per object only if all its privileges share those
  // values. MIN over the equality is 1 only when every privilege row carries the table's own
  // DB_CODE and SCHEMA_CODE. The table gets eight privileges; the view gets four, without ALTER,
  // DROP, INDEX and TRIGGER.
  EXPECT_EQ(DirectQuery(*session_,
                        "SELECT T.TABLE_NAME, P.GRANTOR, P.GRANTEE, P.OBJECT_TYPE, GROUP_CONCAT(P.PRIVILEGE_TYPE, ','), "
                        "P.IS_GRANTABLE, MIN(P.DB_CODE = T.DB_CODE AND P.SCHEMA_CODE = T.SCHEMA_CODE) FROM "
                        "RDBII_SYSTEM.RDBII_TABLE T JOIN (SELECT * FROM RDBII_SYSTEM.RDBII_PRIVILEGES ORDER BY "
                        "PRIVILEGE_TYPE) P ON P.TABLE_CODE = T.TABLE_CODE WHERE T.TABLE_NAME LIKE 'OWNED%' "
                        "GROUP BY 1, 2, 3, 4, 6 ORDER BY 1"),
            (Rows{{"OWNED", "ADMIN", "ADMIN", "TV", "ALTER,DELETE,DROP,INDEX,INSERT,SELECT,TRIGGER,UPDATE", "YES", "1"},
                  {"OWNED_VIEW", "ADMIN", "ADMIN", "TV", "DELETE,INSERT,SELECT,UPDATE", "YES", "1"}}));
}

// A user's table may bear the name of one of SQLite's own table-valued
// functions that the catalogue reads a made object through: what is
// described after it is described as ever.
TEST_F(UpkeepTest, ATableNamedAsOneOfSqlitesOwnFunctionsLeavesWhatIsMadeAfterItDescribed) {
  const char* const names[] = {"PRAGMA_TABLE_INFO", "PRAGMA_TABLE_XINFO", "PRAGMA_INDEX_LIST", "PRAGMA_INDEX_INFO"};
  // Reads what the catalogue holds for T3, V3 and I3: each column with its nullability, T3's
  // constraint types, and I3's key columns through usage rows of list type 'I'. ORDER BY 1, 2, 3
  // fixes the order against expected.
  const std::string described =
      "SELECT 'COLUMN', T.TABLE_NAME, C.COLUMN_NAME || ' ' || C.NULLABLE FROM RDBII_SYSTEM.RDBII_COLUMN C "
      "JOIN RDBII_SYSTEM.RDBII_TABLE T USING (TABLE_CODE) WHERE T.TABLE_NAME IN ('T3', 'V3') "
      "UNION ALL SELECT 'CONSTRAINT', T.TABLE_NAME, K.CONSTRAINT_TYPE FROM RDBII_SYSTEM.RDBII_CONSTRAINT K "
      "JOIN RDBII_SYSTEM.RDBII_TABLE T USING (TABLE_CODE) WHERE T.TABLE_NAME = 'T3' "
      "UNION ALL SELECT 'INDEX', INDEX_DSO_NAME, (SELECT GROUP_CONCAT(C.COLUMN_NAME) FROM "
      "RDBII_SYSTEM.RDBII_COLUMN_USAGE U JOIN RDBII_SYSTEM.RDBII_COLUMN C USING (TABLE_CODE, COLUMN_CODE) "
      "WHERE U.LIST_TYPE = 'I' AND U.OBJECT_CODE = I.INDEX_DSO_CODE) FROM RDBII_SYSTEM.RDBII_INDEX I "
      "WHERE INDEX_DSO_NAME = 'I3' ORDER BY 1, 2, 3";
  // ID is NOT NULL as the key, and NAME is nullable in both the table and the view. The key gives
  // PK and UNIQUE (NAME) gives UK, and I3's one key column is NAME.
  const Rows expected = {{"COLUMN", "T3", "ID NO"},   {"COLUMN", "T3", "NAME YES"}, {"COLUMN", "V3", "NAME YES"},
                         {"CONSTRAINT", "T3", "PK"},  {"CONSTRAINT", "T3", "UK"},   {"INDEX", "I3", "NAME"}};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    DirectQuery(*session_, "SAVEPOINT CASE_START");
    // The table bearing the function's name is made first, so the three statements after it are
    // described while it exists; each must run without error.
    for (const std::string& sql : {"CREATE TABLE S1." + std::string(name) + " (X INTEGER, Y INTEGER)",
                                   std::string("CREATE TABLE S1.T3 (ID INTEGER NOT NULL PRIMARY KEY, NAME CHAR(8), "
                                               "UNIQUE (NAME))"),
                                   std::string("CREATE INDEX S1.I3 ON T3 (NAME)"),
                                   std::string("CREATE VIEW S1.V3 AS SELECT NAME FROM T3")})
      EXPECT_EQ(DdlErrorOf(*session_, sql), "") << sql;
    EXPECT_EQ(DirectQuery(*session_, described), expected);
    // Undoes the four statements, so the next name starts from the fixture, where no T3 or V3
    // exists.
    DirectQuery(*session_, "ROLLBACK TO CASE_START");
    DirectQuery(*session_, "RELEASE CASE_START");
  }
}

// DDL runs straight on SQLite only as one whole statement, and fails there
// in the words Qt's driver gives: any other text is left to the driver,
// having run nothing.
TEST(WholeStatements, OneStatementRunsAnyOtherTextRunsNothingAndAFailureIsWordedAsTheDrivers) {
  QTemporaryDir dir;
  {
    // The inner block ends db before removeDatabase below, since Qt expects no QSqlDatabase copy
    // of a connection to remain when it is removed.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "whole-statements");
    db.setDatabaseName(dir.filePath("whole.sqlite"));
    ASSERT_TRUE(db.open());
    // The raw sqlite3 handle under the Qt connection, which RunWholeStatement takes.
    sqlite3* handle = symfoware::SqliteHandle(db);
    // A single statement, with or without a trailing semicolon and blanks, returns true and makes
    // its table. Two statements, a statement followed by a comment, a misspelt keyword and blank
    // text return false and make nothing, not even the first of the two. For blank text, made is
    // empty, and no table has that name.
    const struct Case {
      const char* sql;
      bool ran;
      const char* made;  // the table it makes when run
    } cases[] = {
        {"CREATE TABLE A (X INTEGER NOT NULL)", true, "A"},
        {"CREATE TABLE B (X INTEGER);  \n\t", true, "B"},
        {"CREATE TABLE C (X INTEGER); CREATE TABLE D (X INTEGER)", false, "C"},
        {"CREATE TABLE E (X INTEGER); -- after", false, "E"},
        {"CREATE TABL F (X INTEGER)", false, "F"},
        {"  ", false, ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.sql);
      EXPECT_EQ(symfoware::RunWholeStatement(handle, c.sql), c.ran);
      // Counts sqlite_master rows with the expected name: 1 when the statement ran, 0 otherwise. A
      // partial run of the C-then-D text would show as 1 for C.
      QSqlQuery made = symfoware::Run(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = ?", {QString(c.made)});
      ASSERT_TRUE(made.next());
      EXPECT_EQ(made.value(0).toInt(), c.ran ? 1 : 0);
    }
    // A NULL into A's NOT NULL column; A exists from the first case.
    const std::string refused = "INSERT INTO A VALUES (NULL)";
    std::string driverText;
    // Runs the statement through Qt first to record the driver's wording of the failure.
    try {
      symfoware::Run(db, refused);
    } catch (const platform::SqlError& e) {
      driverText = e.what();
    }
    // Ensures the comparison below is not between two empty strings: the driver's text must name
    // the NOT NULL failure.
    ASSERT_NE(driverText.find("NOT NULL"), std::string::npos) << driverText;
    // A statement that is whole but fails must throw rather than return false, and its message
    // must equal the driver's word for word.
    try {
      symfoware::RunWholeStatement(handle, refused);
      ADD_FAILURE() << "the refused row was written";
    } catch (const platform::SqlError& e) {
      EXPECT_EQ(e.what(), driverText);
    }
    db.close();
  }
  QSqlDatabase::removeDatabase("whole-statements");
}

// Each statement must fail with its code and leave CatalogueObjects unchanged, and it must be the
// journal's last entry with the same error.
TEST_F(UpkeepTest, RefusesWhatTheServerRefusesAndChangesNothing) {
  const Rows before = CatalogueObjects(*session_);
  struct Case {
    const char* statement;
    const char* error;
  };
  // T1 and V1 are each read by a view, so without CASCADE they are refused naming that view.
  // Naming a view as a table, a function as a procedure, or a trigger that does not exist is
  // refused as a missing object. The last three leave a quote unclosed and are refused with the
  // syntax code before anything runs.
  const Case cases[] = {
      {"DROP TABLE S1.T1", "JYP9004E ビューから参照されているため削除できません: S1.V1"},
      {"DROP VIEW S1.V1", "JYP9004E ビューから参照されているため削除できません: S1.V2"},
      {"DROP TABLE S1.NONE", "JYP9003E 削除するオブジェクトが存在しません: S1.NONE"},
      {"DROP TABLE S1.V1 CASCADE", "JYP9003E 削除するオブジェクトが存在しません: S1.V1"},
      {"DROP PROCEDURE S1.F1", "JYP9003E 削除するオブジェクトが存在しません: S1.F1"},
      {"DROP TRIGGER TR2", "JYP9003E 削除するオブジェクトが存在しません: TR2"},
      // A table to change is missing, not one to delete.
      {"ALTER TABLE S1.NONE ADD (C INTEGER)", "JYP7202E 表またはビューが存在しません: S1.NONE"},
      // A text that cannot be read to its end is refused whole.
      {"DROP TABLE S1.T2 \"", "JYP9010E"},
      {"DROP TABLE S1.\"T2", "JYP9010E"},
      {"DROP SEQUENCE S1.SQ1 '", "JYP9010E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    // The message is only searched for the code, so text around it may vary. The second
    // DdlErrorOf, streamed into the failure message, runs only when the expectation fails.
    EXPECT_NE(DdlErrorOf(*session_, c.statement).find(c.error), std::string::npos) << DdlErrorOf(*session_, c.statement);
    EXPECT_EQ(CatalogueObjects(*session_), before);
    // The refusal is journalled with its message, as a failed statement is.
    const std::vector<symfoware::TJournalEntry> journal = symfoware::StatementJournal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().Statement, c.statement);
    EXPECT_NE(journal.back().Error.find(c.error), std::string::npos);
  }
  // After all the refusals V2 still reads through V1 to T1's row, so nothing was partly dropped.
  EXPECT_EQ(DirectQuery(*session_, "SELECT C1 FROM S1.V2"), (Rows{{"A"}}));
}

TEST_F(UpkeepTest, ATableMadeAgainAfterADropIsDescribedAnewAndCopiesTakeRowsOnly) {
  // The new tables take the sqlite_master rows the dropped objects left.
  RunDdl(*session_, "DROP VIEW S1.V2");
  RunDdl(*session_, "DROP TABLE S1.T2");
  RunDdl(*session_, "CREATE TABLE S1.T2 (A CHAR(2), B INTEGER)");
  RunDdl(*session_, "CREATE TABLE S1.T3 (C1 CHAR(4), C2 INTEGER)");
  RunDdl(*session_, "INSERT INTO S1.T3 SELECT * FROM S1.T1");
  // The remade T2 is described with its new columns A and B and none of the old K; T3 gets its
  // own.
  EXPECT_EQ(DirectQuery(*session_,
                  "SELECT T.TABLE_NAME, C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_TABLE T, RDBII_SYSTEM.RDBII_COLUMN C "
                  "WHERE C.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME IN ('T2', 'T3') "
                  "ORDER BY T.TABLE_NAME, C.ORDINAL_POSITION"),
            (Rows{{"T2", "A"}, {"T2", "B"}, {"T3", "C1"}, {"T3", "C2"}}));
  EXPECT_EQ(DirectQuery(*session_, "SELECT C1, C2 FROM S1.T3"), (Rows{{"A", "1"}}));
  // Index 4 counts from the journal cleared in SetUp: DROP VIEW, DROP TABLE, two CREATEs, then the
  // INSERT at 4, which copied T1's one row.
  EXPECT_EQ(symfoware::StatementJournal().at(4).RowsAffected, 1);
  EXPECT_EQ(OrphanRows(*session_), Rows{});
  // The catalogue's own objects change without being described (as the
  // stand-in's own statements: a user's may not change them).
  const symfoware::TOwnStatements own(symfoware::SqliteHandle(session_->Database()));
  // Renamed away and back, leaving RDBII_SCHEMA under its own name.
  RunDdl(*session_, "ALTER TABLE RDBII_SYSTEM.RDBII_SCHEMA RENAME TO RDBII_SCHEMA_AWAY");
  RunDdl(*session_, "ALTER TABLE RDBII_SYSTEM.RDBII_SCHEMA_AWAY RENAME TO RDBII_SCHEMA");
  RunDdl(*session_, "DROP VIEW RDBII_SYSTEM.SCHEMATA");
}

TEST_F(UpkeepTest, ARolledBackDropLeavesObjectAndRows) {
  // BEGIN opens a transaction that both drops join, so ROLLBACK undoes them in SQLite and in the
  // catalogue together.
  DirectQuery(*session_, "BEGIN");
  RunDdl(*session_, "DROP TABLE S1.T1 CASCADE");
  RunDdl(*session_, "DROP SEQUENCE S1.SQ1");
  DirectQuery(*session_, "ROLLBACK");
  EXPECT_EQ(DirectQuery(*session_, "SELECT C1 FROM S1.V2"), (Rows{{"A"}}));
  // Three table rows (T1, V1, V2) and the sequence value 7 from SetUp show that the catalogue rows
  // came back with the objects.
  EXPECT_EQ(DirectQuery(*session_,
                  "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME IN ('T1', 'V1', 'V2') UNION ALL "
                  "SELECT SEQ_NUM FROM RDBII_SYSTEM.RDBII_OBJECT_SEQ"),
            (Rows{{"3"}, {"7"}}));
}

}  // namespace

namespace {

TEST_F(UpkeepTest, ATableCreatedOnASpaceIsListedInItAndAnUnknownSpaceIsRefused) {
  // Registers SPACE2 as a space of ORVTEST, written to the catalogue directly, so ON SPACE2 below
  // names a known space.
  testing_odbc::WriteCatalogue(*session_, "INSERT INTO RDBII_SYSTEM.RDBII_OBJECT VALUES ('ORVTEST', '2', 'SPACE2')");
  // A lower-case quoted name and blanks inside the column list and before ON; the name keeps its
  // case in the catalogue.
  RunDdl(*session_, "CREATE TABLE S1.\"t3\"(  A VARCHAR(30),  B VARCHAR(50))   ON SPACE2");
  // T1 and T2, made without ON, are listed on DBSPACE1 and t3 on SPACE2; only base tables
  // (TABLE_TYPE 'BS') are read.
  EXPECT_EQ(DirectQuery(*session_,
                  "SELECT T.TABLE_NAME, X.DBSPACE_NAME FROM RDBII_SYSTEM.RDBII_TABLE T, RDBII_SYSTEM.RDBII_TABLE_EX X "
                  "WHERE T.TABLE_CODE = X.TABLE_CODE AND T.SCHEMA_NAME = 'S1' AND T.TABLE_TYPE = 'BS' ORDER BY T.TABLE_NAME"),
            (Rows{{"T1", "DBSPACE1"}, {"T2", "DBSPACE1"}, {"t3", "SPACE2"}}));
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM S1.\"t3\""), Rows{{"0"}});
  // Only the CREATE TABLE is journalled: this test's catalogue write and queries add no entries.
  // Its entry carries no error.
  ASSERT_EQ(symfoware::StatementJournal().size(), 1u);
  EXPECT_EQ(symfoware::StatementJournal()[0].Error, "");

  // An unknown space is refused naming it, and neither SQLite nor the catalogue gains T4.
  const std::string error = DdlErrorOf(*session_, "CREATE TABLE S1.T4 (A INTEGER) ON NOSPACE");
  EXPECT_NE(error.find("NOSPACE"), std::string::npos) << error;
  EXPECT_TRUE(DirectQuery(*session_, "SELECT name FROM S1.sqlite_master WHERE name = 'T4'").empty());
  EXPECT_TRUE(DirectQuery(*session_, "SELECT 1 FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'T4'").empty());
  // A table made afterwards is described as before.
  RunDdl(*session_, "CREATE TABLE S1.T5 (A INTEGER)");
  // A table made after the refusal still defaults to DBSPACE1, so the failed statement left no
  // space choice behind.
  EXPECT_EQ(DirectQuery(*session_, "SELECT X.DBSPACE_NAME FROM RDBII_SYSTEM.RDBII_TABLE_EX X WHERE X.TABLE_NAME = 'T5'"),
            Rows{{"DBSPACE1"}});
}

TEST_F(UpkeepTest, ChosenStatementsFailWithTheGivenMessageUntilCleared) {
  // Position 1 is the second statement since the journal was cleared: the first CREATE runs, and
  // the second fails with the given text.
  symfoware::FailStatementAt(1, "JYP2001E first");
  // The pattern is written in lower case yet matches "DROP VIEW S1.V2" below, so the match ignores
  // case.
  symfoware::FailStatementsMatching("^drop\\s+view", "JYP2002E second");
  RunDdl(*session_, "CREATE TABLE S1.T3 (A INTEGER)");
  EXPECT_EQ(DdlErrorOf(*session_, "CREATE TABLE S1.T4 (A INTEGER)"), "JYP2001E first");
  EXPECT_EQ(DdlErrorOf(*session_, "DROP VIEW S1.V2"), "JYP2002E second");
  symfoware::ClearStatementFailures();
  // With the rules cleared, the same DROP VIEW runs.
  RunDdl(*session_, "DROP VIEW S1.V2");
  std::vector<std::string> journal;
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal()) journal.push_back(e.Error);
  // Every statement is journalled in order, failed ones with the injected message and the others
  // with an empty error.
  EXPECT_EQ(journal, (std::vector<std::string>{"", "JYP2001E first", "JYP2002E second", ""}));
  // What failed did not run.
  EXPECT_EQ(DirectQuery(*session_, "SELECT name FROM S1.sqlite_master WHERE name IN ('T3', 'T4', 'V2')"),
            Rows{{"T3"}});
}

// Grants and revokes as the privilege frame and the editors write them,
// each step with the catalogue's rows after it: users and PUBLIC in
// RDBII_PRIVILEGES (grantor, grantee, type, privilege, grantable), roles in
// RDBII_ROLE_PRIV (role, type, privilege).
TEST_F(UpkeepTest, GrantAndRevokeKeepThePrivilegeRowsTrue) {
  symfoware::AddUser(session_->Database(), "U2", "pw");
  symfoware::AddUser(session_->Database(), "U3", "pw");
  // Role R1 with code 990 exists only as a catalogue row.
  testing_odbc::WriteCatalogue(*session_, "INSERT INTO RDBII_SYSTEM.RDBII_ROLE VALUES (990, 'R1', 'ADMIN', '')");
  // Lists one object's privilege rows for grantees other than ADMIN, plus its role privileges,
  // tagged with grantor 'role' and an empty grantable flag. With code 0 the object is found by
  // table name. Otherwise the fixed code (901 to 904) is used, since routines, triggers and
  // sequences have no RDBII_TABLE row. Rows sort by grantee, then privilege.
  const auto privileges = [&](const std::string& object, long long code) {
    return DirectQuery(*session_,
                 "SELECT GRANTOR, GRANTEE, OBJECT_TYPE, PRIVILEGE_TYPE, IS_GRANTABLE FROM "
                 "RDBII_SYSTEM.RDBII_PRIVILEGES WHERE GRANTEE <> 'ADMIN' AND TABLE_CODE = " +
                     (code ? std::to_string(code)
                           : "(SELECT TABLE_CODE FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = '" + object + "')") +
                     " UNION ALL SELECT 'role', R.ROLE_NAME, P.OBJECT_TYPE, P.PRIVILEGE_TYPE, '' FROM "
                     "RDBII_SYSTEM.RDBII_ROLE_PRIV P, RDBII_SYSTEM.RDBII_ROLE R WHERE R.ROLE_CODE = P.ROLE_CODE AND "
                     "P.OBJECT_CODE = " +
                     (code ? std::to_string(code)
                           : "(SELECT TABLE_CODE FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = '" + object + "')") +
                     " ORDER BY 2, 4");
  };
  struct Step {
    const char* sql;
    const char* object;
    long long code;
    Rows rows;
  };
  // Steps run in order, each expecting the whole list after it. A plain repeat of a held grant
  // keeps YES. REVOKE GRANT OPTION FOR turns it to NO without removing the row, and revoking
  // UPDATE from PUBLIC leaves DELETE. A role gets an empty flag even WITH GRANT OPTION. Routines
  // are stored with object type PR, the trigger with TR and the sequence with SQ.
  const Step steps[] = {
      {"GRANT SELECT ON TABLE S1.T1 TO U2 WITH GRANT OPTION", "T1", 0, {{"ADMIN", "U2", "TV", "SELECT", "YES"}}},
      // A plain grant of what is held keeps the grant option.
      {"GRANT SELECT ON TABLE S1.T1 TO U2", "T1", 0, {{"ADMIN", "U2", "TV", "SELECT", "YES"}}},
      {"GRANT UPDATE, DELETE ON TABLE S1.T1 TO PUBLIC",
       "T1",
       0,
       {{"ADMIN", "PUBLIC", "TV", "DELETE", "NO"},
        {"ADMIN", "PUBLIC", "TV", "UPDATE", "NO"},
        {"ADMIN", "U2", "TV", "SELECT", "YES"}}},
      {"REVOKE GRANT OPTION FOR SELECT ON TABLE S1.T1 FROM U2",
       "T1",
       0,
       {{"ADMIN", "PUBLIC", "TV", "DELETE", "NO"},
        {"ADMIN", "PUBLIC", "TV", "UPDATE", "NO"},
        {"ADMIN", "U2", "TV", "SELECT", "NO"}}},
      {"REVOKE UPDATE ON TABLE S1.T1 FROM PUBLIC; ",
       "T1",
       0,
       {{"ADMIN", "PUBLIC", "TV", "DELETE", "NO"}, {"ADMIN", "U2", "TV", "SELECT", "NO"}}},
      // A view with or without TABLE; a role's privilege never grantable.
      {"GRANT SELECT ON S1.V1 TO ROLE R1", "V1", 0, {{"role", "R1", "TV", "SELECT", ""}}},
      {"GRANT INSERT ON TABLE S1.V1 TO ROLE R1 WITH GRANT OPTION",
       "V1",
       0,
       {{"role", "R1", "TV", "INSERT", ""}, {"role", "R1", "TV", "SELECT", ""}}},
      {"REVOKE SELECT ON S1.V1 FROM ROLE R1", "V1", 0, {{"role", "R1", "TV", "INSERT", ""}}},
      {"GRANT EXECUTE ON PROCEDURE S1.P1 TO U2", nullptr, 901, {{"ADMIN", "U2", "PR", "EXECUTE", "NO"}}},
      {"GRANT DROP ON FUNCTION S1.F1 TO \"U3\"", nullptr, 902, {{"ADMIN", "U3", "PR", "DROP", "NO"}}},
      {"GRANT DROP ON TRIGGER S1.TR1 TO ROLE R1", nullptr, 903, {{"role", "R1", "TR", "DROP", ""}}},
      {"GRANT SELECT ON SEQUENCE S1.SQ1 TO PUBLIC", nullptr, 904, {{"ADMIN", "PUBLIC", "SQ", "SELECT", "NO"}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.sql);
    RunDdl(*session_, step.sql);
    // A null object becomes "", since the name is used only when the code is 0.
    EXPECT_EQ(privileges(step.object ? step.object : "", step.code), step.rows);
  }
  // No grant text reaches sqlite_master; grants exist only in the catalogue.
  EXPECT_TRUE(DirectQuery(*session_, "SELECT * FROM S1.sqlite_master WHERE sql LIKE '%GRANT%'").empty());
}

// CHECK and FOREIGN KEY constraints are kept in the catalogue (their
// names, columns, condition, referenced table and columns), a reference
// may name another schema, SQLite still refuses what a CHECK refuses, and
// a table's drop takes its constraints along.
// How often SQLite has compiled each prepared statement of the session's
// connection again.
std::map<sqlite3_stmt*, int> Recompiles(platform::SqlSession& session) {
  // Walks every prepared statement open on the session's SQLite connection with sqlite3_next_stmt.
  // It reads each SQLITE_STMTSTATUS_REPREPARE counter without resetting it (last argument 0),
  // keyed by statement pointer, so two snapshots can be compared.
  sqlite3* db = symfoware::SqliteHandle(session.Database());
  std::map<sqlite3_stmt*, int> counts;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
    counts[s] = sqlite3_stmt_status(s, SQLITE_STMTSTATUS_REPREPARE, 0);
  return counts;
}

// The statements compiled again since `before`, by their text.
std::vector<std::string> CompiledAgain(platform::SqlSession& session, const std::map<sqlite3_stmt*, int>& before) {
  std::vector<std::string> again;
  for (const auto& [statement, count] : Recompiles(session)) {
    const auto kept = before.find(statement);
    // A statement missing from before counts from 0, so one prepared since and already recompiled
    // is listed too. Example: a counter of 2 before and 3 now lists the statement's SQL text; one
    // still at 2 is not listed.
    if (count != (kept == before.end() ? 0 : kept->second)) again.emplace_back(sqlite3_sql(statement));
  }
  return again;
}

// The constraints' rules are followed after each table made, and a written
// table's length checks are looked up for each new shape of statement,
// through the statements the session keeps: once the key's and the
// lengths' triggers are made (a TEMP object made has SQLite compile every
// statement again), none of them is compiled again for either.
TEST_F(UpkeepTest, TablesMadeAndRowsWrittenCompileNoKeptStatementAgain) {
  // The three write shapes run first, so the statements the session keeps for them exist before
  // any snapshot.
  const char* const writes[] = {"INSERT INTO S1.T2 (K) VALUES (1)", "INSERT INTO S1.T2 VALUES (2)",
                                "UPDATE S1.T1 SET C1 = 'B', C2 = C2 + 1"};
  for (const char* sql : writes) RunDdl(*session_, sql);
  // The key and reference tables and M0 are made before the snapshot, so whatever their first
  // making sets up already exists.
  for (const char* sql : {"CREATE TABLE S1.P (K INTEGER NOT NULL PRIMARY KEY)",
                          "CREATE TABLE S1.C (K INTEGER REFERENCES S1.P)", "CREATE TABLE S1.M0 (K INTEGER)"})
    RunDdl(*session_, sql);
  const std::map<sqlite3_stmt*, int> before = Recompiles(*session_);
  // Two more plain tables after the snapshot must recompile no kept statement.
  for (const char* sql : {"CREATE TABLE S1.M1 (K INTEGER)", "CREATE TABLE S1.M2 (K INTEGER)"}) RunDdl(*session_, sql);
  EXPECT_EQ(CompiledAgain(*session_, before), std::vector<std::string>());
  const std::map<sqlite3_stmt*, int> beforeWrites = Recompiles(*session_);
  // The same writes again must reuse their statements without recompiling.
  for (const char* sql : writes) RunDdl(*session_, sql);
  EXPECT_EQ(CompiledAgain(*session_, beforeWrites), std::vector<std::string>());
}

TEST_F(UpkeepTest, CheckAndForeignKeyConstraintsAreCataloguedAndEnforced) {
  RunDdl(*session_, "CREATE SCHEMA S2");
  // P's key is A, and UNIQUE(B) makes B a key too, so references to either column are allowed.
  RunDdl(*session_, "CREATE TABLE S2.P (A INTEGER NOT NULL, B CHAR(2) NOT NULL, N INTEGER, PRIMARY KEY(A), UNIQUE(B))");
  // CRLF line ends throughout. QTY's inline CHECK and PA's inline REFERENCES are unnamed; CK_CODE
  // and FK_B are named, and FK_B deletes with CASCADE.
  RunDdl(*session_,
         "CREATE TABLE S1.C\r\n(\r\n    K INTEGER NOT NULL,\r\n    QTY INTEGER CHECK (QTY >= 0),\r\n"
         "    PA INTEGER REFERENCES S2.P,\r\n    PB CHAR(2),\r\n    CODE CHAR(1),\r\n    PRIMARY KEY(K),\r\n"
         "    CONSTRAINT CK_CODE CHECK(CODE IN ('A', 'B')),\r\n"
         "    CONSTRAINT FK_B FOREIGN KEY(PB) REFERENCES S2.P(B) ON DELETE CASCADE\r\n)");
  // Lists each of C's constraints in code order with its type and its name, empty when unnamed,
  // from the check or referential row. It also gives its columns and either the check condition or
  // "schema.table(column) rule". PA's reference gives "S2.P(A) " with a trailing blank: its rule
  // is stored as empty text, since a NULL would have voided the whole concatenation.
  const std::string constraints =
      "SELECT K.CONSTRAINT_TYPE, IFNULL(CK.CONSTRAINT_NAME, IFNULL(R.CONSTRAINT_NAME, '')), "
      "(SELECT GROUP_CONCAT(C.COLUMN_NAME, ',') FROM RDBII_SYSTEM.RDBII_COLUMN_USAGE U, RDBII_SYSTEM.RDBII_COLUMN C "
      "WHERE U.OBJECT_CODE = K.CONSTRAINT_CODE AND C.TABLE_CODE = U.TABLE_CODE AND C.COLUMN_CODE = U.COLUMN_CODE), "
      "IFNULL(CK.CHECK_CONDITION, R.REF_SCHEMA_NAME || '.' || R.REF_TABLE_NAME || '(' || R.REF_COLUMN_NAME || ') ' "
      "|| R.DELETE_RULE) FROM RDBII_SYSTEM.RDBII_CONSTRAINT K JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = "
      "K.TABLE_CODE LEFT JOIN RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT CK ON CK.CONSTRAINT_CODE = K.CONSTRAINT_CODE "
      "LEFT JOIN RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT R ON R.CONSTRAINT_CODE = K.CONSTRAINT_CODE WHERE "
      "T.TABLE_NAME = 'C' ORDER BY K.CONSTRAINT_CODE";
  // The bare REFERENCES S2.P resolves to P's key column A, and the codes follow written order: the
  // key, the QTY check, PA's reference, then the named two.
  EXPECT_EQ(DirectQuery(*session_, constraints), (Rows{{"PK", "", "K", ""},
                                                       {"CK", "", "QTY", "QTY >= 0"},
                                                       {"FK", "", "PA", "S2.P(A) "},
                                                       {"CK", "CK_CODE", "CODE", "CODE IN ('A', 'B')"},
                                                       {"FK", "FK_B", "PB", "S2.P(B) CASCADE"}}));
  // A row passing both checks is accepted. The two rows after it break QTY >= 0 and CODE IN ('A',
  // 'B') in turn and must be refused, leaving the count at 1.
  RunDdl(*session_, "INSERT INTO S1.C (K, QTY, CODE) VALUES (1, 5, 'A')");
  for (const char* refused : {"INSERT INTO S1.C (K, QTY, CODE) VALUES (2, -5, 'A')",
                              "INSERT INTO S1.C (K, QTY, CODE) VALUES (3, 5, 'Q')"})
    EXPECT_NE(DdlErrorOf(*session_, refused), "") << refused;
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM S1.C"), Rows{{"1"}});

  // A reference to what is no table, or to columns that are no key of it.
  const std::pair<const char*, const char*> bad[] = {
      {"CREATE TABLE S1.D (X INTEGER REFERENCES S2.NOPE)", "JYP9062E"},
      {"CREATE TABLE S1.D (X INTEGER REFERENCES S2.P(N))", "JYP9063E"},
      {"CREATE TABLE S1.D (X INTEGER, Y INTEGER, FOREIGN KEY(X, Y) REFERENCES S2.P)", "JYP9063E"},
      {"CREATE TABLE S1.D (X INTEGER, FOREIGN KEY(Z) REFERENCES S2.P)", "JYP9025E"},
      {"CREATE TABLE S1.D (X INTEGER REFERENCES S2.P ON DELETE LATER)", "JYP9061E"},
  };
  // The cases are a missing referenced table, N (no key of P), two columns against P's one-column
  // key, an unknown column Z, and an unknown delete rule. Each refusal must leave D out of both
  // the catalogue and SQLite.
  for (const auto& [sql, code] : bad) {
    SCOPED_TRACE(sql);
    EXPECT_NE(DdlErrorOf(*session_, sql).find(code), std::string::npos) << DdlErrorOf(*session_, sql);
    EXPECT_TRUE(DirectQuery(*session_, "SELECT 1 FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'D'").empty());
    EXPECT_TRUE(DirectQuery(*session_, "SELECT name FROM S1.sqlite_master WHERE name = 'D'").empty());
  }

  // Dropping C must clear its CK and FK rows from all three constraint tables; S2.P has neither
  // kind, so each count is 0.
  RunDdl(*session_, "DROP TABLE S1.C");
  EXPECT_EQ(DirectQuery(*session_,
                        "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT UNION ALL SELECT COUNT(*) FROM "
                        "RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT UNION ALL SELECT COUNT(*) FROM "
                        "RDBII_SYSTEM.RDBII_CONSTRAINT WHERE CONSTRAINT_TYPE IN ('CK', 'FK')"),
            (Rows{{"0"}, {"0"}, {"0"}}));
  EXPECT_TRUE(OrphanRows(*session_).empty());
}

// A folder made before the constraint tables existed gets them, listed in
// its dictionary, at the next logon.
TEST_F(UpkeepTest, AFolderMadeBeforeTheConstraintTablesGetsThemAtLogon) {
  // Removes the table and its own listing, leaving the folder as it would be from before the table
  // existed.
  testing_odbc::WriteCatalogue(*session_, "DROP TABLE RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT");
  testing_odbc::WriteCatalogue(*session_, "DELETE FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'RDBII_REFERENTIAL_CONSTRAINT'");
  // A second session is a new logon, which must recreate the table empty and list it under
  // RDBII_DICTIONARY.
  auto again = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  EXPECT_EQ(DirectQuery(*again, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT"), Rows{{"0"}});
  EXPECT_EQ(DirectQuery(*again, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE DB_NAME = 'RDBII_DICTIONARY' "
                                "AND TABLE_NAME = 'RDBII_REFERENTIAL_CONSTRAINT'"),
            Rows{{"1"}});
}

// What the grantee passed on goes with a revoke under CASCADE and stops
// one without it; bad statements change nothing.
TEST_F(UpkeepTest, RevokesFollowTheGrantChainAndRefuseWhatCannotBe) {
  symfoware::AddUser(session_->Database(), "U2", "pw");
  symfoware::AddUser(session_->Database(), "U3", "pw");
  testing_odbc::WriteCatalogue(*session_, "INSERT INTO RDBII_SYSTEM.RDBII_ROLE VALUES (990, 'R1', 'ADMIN', '')");
  // ADMIN gives U2 SELECT with the grant option, and U2 in its own session passes it to U3 and
  // role R1. This builds a chain that hangs from U2's grant.
  RunDdl(*session_, "GRANT SELECT ON TABLE S1.T1 TO U2 WITH GRANT OPTION");
  auto u2 = symfoware::OpenStandinSession("ORVTEST", "U2", "pw");
  RunDdl(*u2, "GRANT SELECT ON TABLE S1.T1 TO U3, ROLE R1");
  // SELECT grantees other than ADMIN, plus one 'ROLE' row per role privilege.
  const std::string held =
      "SELECT GRANTEE FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE PRIVILEGE_TYPE = 'SELECT' AND GRANTEE <> 'ADMIN' "
      "UNION ALL SELECT 'ROLE' FROM RDBII_SYSTEM.RDBII_ROLE_PRIV ORDER BY 1";
  EXPECT_EQ(DirectQuery(*session_, held), (Rows{{"ROLE"}, {"U2"}, {"U3"}}));
  // While U3 and R1 hold what U2 passed on, revoking from U2 without CASCADE is refused, even for
  // the grant option alone. Revoking INSERT, which U2 never held, is refused as not held. A
  // missing object, one of another kind, an unknown grantee, a user named as a role, and a
  // privilege a table cannot take are each refused. One unknown name among three grantees refuses
  // the whole grant.
  const struct {
    const char* sql;
    const char* error;
  } refused[] = {
      {"REVOKE SELECT ON TABLE S1.T1 FROM U2", "JYP9009E"},
      {"REVOKE GRANT OPTION FOR SELECT ON TABLE S1.T1 FROM U2", "JYP9009E"},
      {"REVOKE INSERT ON TABLE S1.T1 FROM U2", "JYP3522E"},
      // An object missing, or not of the kind named, is a grant's refusal.
      {"GRANT SELECT ON TABLE S1.NOPE TO U2", "JYP9008E"},
      {"GRANT EXECUTE ON TABLE S1.P1 TO U2", "JYP9008E"},
      {"GRANT SELECT ON TABLE S1.SQ1 TO U2", "JYP9008E"},
      {"REVOKE DROP ON PROCEDURE S1.TR1 FROM U2", "JYP9008E"},
      {"GRANT DROP ON SEQUENCE S1.F1 TO U2", "JYP9008E"},
      {"GRANT SELECT ON TABLE S1.T1 TO NOBODY", "JYP9006E"},
      {"GRANT SELECT ON TABLE S1.T1 TO ROLE U2", "JYP9006E"},
      {"GRANT EXECUTE ON TABLE S1.T1 TO U2", "JYP9007E"},
      {"GRANT SELECT, UPDATE ON TABLE S1.T1 TO U2, U3, NOBODY", "JYP9006E"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.sql);
    EXPECT_NE(DdlErrorOf(*session_, r.sql).find(r.error), std::string::npos);
    // After each refusal the chain must be unchanged.
    EXPECT_EQ(DirectQuery(*session_, held), (Rows{{"ROLE"}, {"U2"}, {"U3"}}));
  }
  // CASCADE takes U2's privilege and what it passed to U3 and R1, leaving held empty.
  RunDdl(*session_, "REVOKE SELECT ON TABLE S1.T1 FROM U2 CASCADE");
  EXPECT_TRUE(DirectQuery(*session_, held).empty());
}

}  // namespace

namespace {

// Storage rows of schema S1: DSO rows, DSIs with their DSO and spaces, scopes.
Rows StorageRows(platform::SqlSession& session) {
  // Gives four kinds of rows, four strings each. DSO rows carry name, table and type. DSI rows
  // carry name, DSO and TYPE || CODE, so type T with code 1 reads "T1". Space rows carry DSI, kind
  // and "space size", and scope rows carry scope, DSI and table. The fixture's DSI under DSO I1 is
  // left out.
  return DirectQuery(session,
               "SELECT 'DSO', DSO_NAME, TABLE_NAME, DSO_TYPE FROM RDBII_SYSTEM.STANDIN_DSO "
               "UNION ALL SELECT 'DSI', NAME, DSO_NAME, TYPE || CODE FROM RDBII_SYSTEM.RDBII_DSI_STATUS "
               "WHERE DSO_NAME <> 'I1' "
               "UNION ALL SELECT 'SPACE', DSI_NAME, KIND, SPACE_NAME || ' ' || SPACE_SIZE "
               "FROM RDBII_SYSTEM.STANDIN_DSI_SPACE "
               "UNION ALL SELECT 'SCOPE', SCOPE_NAME, DSI_NAME, TABLE_NAME FROM RDBII_SYSTEM.STANDIN_SCOPE "
               "ORDER BY 1, 2, 3, 4");
}

TEST_F(UpkeepTest, StorageStatementsAreKeptAndDroppedWithWhatTheyBelongTo) {
  // A sequential DSO on T2 and DSI D1A with two DATA allocations and an expand clause. D1B names
  // its DSO quoted, and a DROP SCOPE of a scope that does not yet exist is accepted. A scope
  // covers both DSIs, and an index DSO's DSI is based on D1A.
  for (const char* sql : {
           "CREATE DSO D1\nFROM S1.T2\nTYPE SEQUENTIAL(PAGESIZE(4), ORDER(1))\nWHERE (K) = (?)",
           "CREATE DSI D1A DSO D1\nUSING (1)\nALLOCATE DATA ON DBSPACE1 SIZE 10M\n                 DBSPACE1 SIZE 512K\n"
           ",FORMAT EXPAND ON DBSPACE1 ALARM 8M SIZE 1M",
           "CREATE DSI D1B DSO \"D1\"\nUSING (2)\n,FORMAT EXPAND OFF",
           "DROP SCOPE SC1",
           "CREATE SCOPE SC1 DSI(D1A, D1B)",
           "CREATE DSO X2\nINDEX ON S1.T2(K)\nTYPE BTREE(PAGESIZE1(4), PAGESIZE2(4), DEGENERATE)",
           "CREATE DSI X2A INDEX DSO X2\nOPTION(REALIGNMENT)\nBASE D1A\nALLOCATE BASE ON DBSPACE1 SIZE 64K\n"
           ",INDEX ON DBSPACE1 SIZE 64K\n,FORMAT EXPAND OFF",
       })
    RunDdl(*session_, sql);
  const Rows kept{{"DSI", "D1A", "D1", "T1"},       {"DSI", "D1B", "D1", "T2"},
                  {"DSI", "X2A", "X2", "I1"},       {"DSO", "D1", "T2", "T"},
                  {"DSO", "X2", "T2", "I"},         {"SCOPE", "SC1", "D1A", "T2"},
                  {"SCOPE", "SC1", "D1B", "T2"},    {"SPACE", "D1A", "DATA", "DBSPACE1 10M"},
                  {"SPACE", "D1A", "DATA", "DBSPACE1 512K"}, {"SPACE", "D1A", "EXPAND", "DBSPACE1 "},
                  {"SPACE", "X2A", "BASE", "DBSPACE1 64K"},  {"SPACE", "X2A", "INDEX", "DBSPACE1 64K"}};
  EXPECT_EQ(StorageRows(*session_), kept);
  // The index DSO is an index of SQLite and of the catalogue.
  EXPECT_EQ(DirectQuery(*session_, "SELECT name FROM S1.sqlite_master WHERE name = 'X2' UNION ALL "
                             "SELECT INDEX_DSO_NAME FROM RDBII_SYSTEM.RDBII_INDEX WHERE INDEX_DSO_NAME = 'X2'"),
            (Rows{{"X2"}, {"X2"}}));

  struct Case {
    const char* statement;
    std::vector<std::string> goneNames;
  };
  // A row is gone when its first or second value is a listed name. Example: DROP DSO S1.D1 CASCADE
  // removes D1's DSO row, the DSI rows of D1A and D1B (second value D1), D1A's space rows and
  // SC1's scope rows. X2's rows stay, though X2A is based on D1A. Dropping T2 takes every row,
  // since all belong to it. The missing scope and the two T1 drops succeed and change none of
  // these rows.
  const Case cases[] = {
      {"DROP SCOPE SC1", {"SC1"}},
      {"DROP SCOPE NOSUCH", {}},
      {"DROP DSI D1B CASCADE", {"D1B"}},
      {"DROP DSO S1.D1 CASCADE", {"D1", "D1A", "D1B", "SC1"}},
      {"DROP DSO X2 CASCADE", {"X2", "X2A"}},
      {"DROP DSO D1 CASCADE", {"D1", "D1A", "D1B", "SC1"}},
      {"DROP TABLE S1.T2", {"D1", "D1A", "D1B", "SC1", "X2", "X2A"}},
      // A table of the server's own storage: its DSO and DSI bear its name.
      {"DROP DSI T1 CASCADE", {}},
      {"DROP DSO T1 CASCADE", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    DirectQuery(*session_, "SAVEPOINT CASE_START");
    RunDdl(*session_, c.statement);
    Rows expected;
    for (const auto& row : kept) {
      const bool gone = std::find(c.goneNames.begin(), c.goneNames.end(), row[1]) != c.goneNames.end() ||
                        std::find(c.goneNames.begin(), c.goneNames.end(), row[2]) != c.goneNames.end();
      if (!gone) expected.push_back(row);
    }
    EXPECT_EQ(StorageRows(*session_), expected);
    DirectQuery(*session_, "ROLLBACK TO CASE_START");
    DirectQuery(*session_, "RELEASE CASE_START");
  }
}

TEST_F(UpkeepTest, StorageStatementsTheServerRefusesChangeNothing) {
  // One DSO, DSI and scope for the cases to collide with.
  RunDdl(*session_, "CREATE DSO D1 FROM S1.T2 TYPE OBJECT(PAGESIZE(4))");
  RunDdl(*session_, "CREATE DSI D1A DSO D1 ALLOCATE DATA ON DBSPACE1 SIZE 1M ,FORMAT EXPAND OFF");
  RunDdl(*session_, "CREATE SCOPE SC1 DSI(D1A)");
  const Rows before = StorageRows(*session_);
  struct Case {
    const char* statement;
    const char* error;
  };
  // T2 already has a DSO (9012), and D1 and index I1 are taken names (9011). A missing table gives
  // 7202, and malformed clauses give 9010, whose text ends with where reading stopped. An existing
  // DSI gives 9014 and a missing DSO 9013; an existing scope 9016 and a missing DSI 9015, in DROP
  // DSI as in CREATE SCOPE. A DSO missing, or looked for in a schema that lacks it, gives 9003.
  const Case cases[] = {
      {"CREATE DSO D2 FROM S1.T2 TYPE OBJECT(PAGESIZE(4))", "JYP9012E"},
      {"CREATE DSO D1 FROM S1.T1 TYPE OBJECT(PAGESIZE(4))", "JYP9011E"},
      {"CREATE DSO I1 FROM S1.T1 TYPE OBJECT(PAGESIZE(4))", "JYP9011E"},
      {"CREATE DSO D2 FROM S1.NONE TYPE OBJECT(PAGESIZE(4))", "JYP7202E 表またはビューが存在しません: S1.NONE"},
      {"CREATE DSO D2 FROM S1.T1 TYPE SEQUENTIAL(PAGESIZE())", "JYP9010E 構文に誤りがあります: ))"},
      {"CREATE DSO D2 FROM S1.T1 TYPE RANDOM(PAGESIZE1(4))", "JYP9010E"},
      {"CREATE DSO D2 FROM S1.T1 TYPE SEQUENTIAL(PAGESIZE(4)) WHERE (C1, C2) = (?)", "JYP9010E"},
      {"CREATE DSI D1A DSO D1 ,FORMAT EXPAND OFF", "JYP9014E"},
      {"CREATE DSI D1B DSO NONE ,FORMAT EXPAND OFF", "JYP9013E"},
      {"CREATE DSI D1B DSO ", "JYP9010E 構文に誤りがあります: (文の終わり)"},
      {"CREATE DSI D1B DSO D1 ALLOCATE DATA ON DBSPACE1 SIZE K", "JYP9010E"},
      {"CREATE SCOPE SC1 DSI(D1A)", "JYP9016E"},
      {"CREATE SCOPE SC2 DSI(NONE)", "JYP9015E"},
      {"DROP DSI NONE CASCADE", "JYP9015E"},
      {"DROP DSO NONE CASCADE", "JYP9003E"},
      {"DROP DSO S2.D1 CASCADE", "JYP9003E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    EXPECT_NE(DdlErrorOf(*session_, c.statement).find(c.error), std::string::npos) << DdlErrorOf(*session_, c.statement);
    // Every refusal must leave the storage rows as before.
    EXPECT_EQ(StorageRows(*session_), before);
  }
}


TEST_F(UpkeepTest, CreateIndexWithKeysMakesAnIndexOfSqliteAndTheCatalogue) {
  // The older server's form names schema, table and index, lists key columns after KEY, and names
  // a space with ON.
  RunDdl(*session_, "CREATE INDEX S1.T1.IX2\nKEY(C2, C1)\nON DBSPACE1");
  RunDdl(*session_, "CREATE INDEX S1.T2.IX3 KEY(K)");
  const std::string keys =
      "SELECT I.INDEX_DSO_NAME, C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_INDEX I, RDBII_SYSTEM.RDBII_COLUMN_USAGE U, "
      "RDBII_SYSTEM.RDBII_COLUMN C WHERE I.INDEX_DSO_NAME IN ('IX2', 'IX3') AND U.OBJECT_CODE = I.INDEX_DSO_CODE "
      "AND U.LIST_TYPE = 'I' AND C.TABLE_CODE = U.TABLE_CODE AND C.COLUMN_CODE = U.COLUMN_CODE "
      "ORDER BY I.INDEX_DSO_NAME, U.ORDINAL_POSITION";
  // Keys come back in written order, C2 before C1, read through usage rows of list type 'I'.
  EXPECT_EQ(DirectQuery(*session_, keys), (Rows{{"IX2", "C2"}, {"IX2", "C1"}, {"IX3", "K"}}));
  EXPECT_EQ(DirectQuery(*session_, "SELECT name FROM S1.sqlite_master WHERE name IN ('IX2', 'IX3') ORDER BY 1"),
            (Rows{{"IX2"}, {"IX3"}}));
  // Reusing IX2's name is refused with 9011.
  EXPECT_NE(DdlErrorOf(*session_, "CREATE INDEX S1.T1.IX2 KEY(C1)").find("JYP9011E"), std::string::npos);
  // An index made this way is dropped as a DSO, and its key usage rows go with it.
  RunDdl(*session_, "DROP DSO IX2 CASCADE");
  EXPECT_EQ(DirectQuery(*session_, keys), (Rows{{"IX3", "K"}}));
  EXPECT_EQ(OrphanRows(*session_), Rows{});
}

// Names quoted with a quote of their own and national characters in them
// reach SQLite's own lists whole: the index's keys and the view's columns
// are catalogued.
TEST_F(UpkeepTest, QuotedNamesWithQuotesAndNationalCharactersAreDescribedWhole) {
  // Doubled quotes inside quoted names stand for one quote, and the names hold national
  // characters; the index key is descending.
  RunDdl(*session_, "CREATE TABLE S1.\"T\"\"表\" (K INTEGER NOT NULL PRIMARY KEY, \"名\"\"前\" CHAR(4))");
  RunDdl(*session_, "CREATE INDEX S1.\"I\"\"索\" ON \"T\"\"表\" (\"名\"\"前\" DESC)");
  RunDdl(*session_, "CREATE VIEW S1.\"V\"\"視\" AS SELECT \"名\"\"前\" FROM \"T\"\"表\"");
  EXPECT_EQ(DirectQuery(*session_,
                        "SELECT I.INDEX_DSO_NAME, T.TABLE_NAME, C.COLUMN_NAME, K.KEY_ORDER FROM "
                        "RDBII_SYSTEM.RDBII_INDEX I JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = I.TABLE_CODE "
                        "JOIN RDBII_SYSTEM.RDBII_INDEX_KEY K ON K.INDEX_DSO_CODE = I.INDEX_DSO_CODE JOIN "
                        "RDBII_SYSTEM.RDBII_COLUMN C ON C.TABLE_CODE = K.TABLE_CODE AND C.COLUMN_CODE = K.COLUMN_CODE "
                        "WHERE I.INDEX_DSO_NAME LIKE 'I\"%'"),
            (Rows{{"I\"索", "T\"表", "名\"前", "DESC"}}));
  // The view's one column is catalogued under the same whole name as the table column it selects.
  EXPECT_EQ(DirectQuery(*session_, "SELECT C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_TABLE T JOIN RDBII_SYSTEM.RDBII_COLUMN "
                                   "C ON C.TABLE_CODE = T.TABLE_CODE WHERE T.TABLE_NAME = 'V\"視'"),
            (Rows{{"名\"前"}}));
}

// Whoever creates an object in a schema owns it, not the schema's owner.
TEST_F(UpkeepTest, ObjectsAreOwnedByTheUserWhoCreatedThem) {
  symfoware::AddUser(session_->Database(), "U2", "pw");
  // A second session, logged on as U2.
  auto other = symfoware::OpenStandinSession("ORVTEST", "U2", "pw");
  // U2 creates in its own schema; the administrator there too.
  for (const char* sql : {"CREATE SCHEMA S2", "CREATE TABLE S2.T9 (A INTEGER)", "CREATE INDEX S2.I9 ON T9 (A)",
                          "CREATE VIEW S2.V9 AS SELECT A FROM S2.T9", "CREATE SEQUENCE S2.Q9"})
    RunDdl(*other, sql);
  // ADMIN makes T8 in S2, the schema U2 made.
  RunDdl(*session_, "CREATE TABLE S2.T8 (A INTEGER)");
  // T8 belongs to ADMIN, though S2 is U2's schema, while U2's table, index, view and sequence
  // belong to U2. The fixture's objects are ADMIN's.
  EXPECT_EQ(DirectQuery(*session_,
                  "SELECT TABLE_NAME, TABLE_OWNER FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME IN ('S1', 'S2') "
                  "UNION ALL SELECT INDEX_DSO_NAME, INDEX_DSO_OWNER FROM RDBII_SYSTEM.RDBII_INDEX "
                  "UNION ALL SELECT SEQUENCE_NAME, SEQUENCE_OWNER FROM RDBII_SYSTEM.RDBII_SEQUENCE WHERE SEQUENCE_NAME = 'Q9' "
                  "ORDER BY 1"),
            (Rows{{"I1", "ADMIN"}, {"I9", "U2"}, {"Q9", "U2"}, {"T1", "ADMIN"}, {"T2", "ADMIN"}, {"T8", "ADMIN"},
                  {"T9", "U2"},
                  {"V1", "ADMIN"}, {"V2", "ADMIN"}, {"V9", "U2"}}));
}

TEST_F(UpkeepTest, DropIndexOfTheOlderServersNamesTheTableAndTheIndex) {
  // Two indexes in the older form, one on T1 and one on T2.
  RunDdl(*session_, "CREATE INDEX S1.T1.IX2 KEY(C2, C1) ON DBSPACE1");
  RunDdl(*session_, "CREATE INDEX S1.T2.IX3 KEY(K)");
  const std::string indexes =
      "SELECT INDEX_DSO_NAME FROM RDBII_SYSTEM.RDBII_INDEX WHERE INDEX_DSO_NAME IN ('IX2', 'IX3') ORDER BY 1";
  struct Case {
    const char* sql;
    const char* error;  // a code of the server's message, or none
    Rows left;
  };
  // Cases run in order on one database. T1.IX3 (IX3 is T2's) and S2.T1.IX2 (IX2 is in S1) are
  // refused as missing and remove nothing. The fully qualified forms drop their index, trailing
  // semicolon included.
  const std::vector<Case> cases = {
      {"DROP INDEX T1.IX3", "JYP9003E", {{"IX2"}, {"IX3"}}},
      {"DROP INDEX S2.T1.IX2", "JYP9003E", {{"IX2"}, {"IX3"}}},
      {"DROP INDEX S1.T1.IX2", nullptr, {{"IX3"}}},
      {"DROP INDEX S1.T2.IX3;", nullptr, {}},
  };
  for (const Case& c : cases) {
    if (c.error)
      EXPECT_NE(DdlErrorOf(*session_, c.sql).find(c.error), std::string::npos) << c.sql;
    else
      RunDdl(*session_, c.sql);
    EXPECT_EQ(DirectQuery(*session_, indexes), c.left) << c.sql;
  }
  // Neither index remains in SQLite, and no catalogue row is left behind.
  EXPECT_EQ(DirectQuery(*session_, "SELECT name FROM S1.sqlite_master WHERE name IN ('IX2', 'IX3')"), Rows{});
  EXPECT_EQ(OrphanRows(*session_), Rows{});
}

}  // namespace

namespace {

TEST_F(UpkeepTest, SequenceRoleAndSchemaStatementsTheServerRefusesChangeNothing) {
  // R1 exists so the role cases have a role that is already there.
  RunDdl(*session_, "CREATE ROLE R1");
  struct Case {
    const char* sql;
    const char* error;
  };
  const Case cases[] = {
      {"CREATE SEQUENCE S1.SQ1", "JYP9017E"},                // name in use
      {"CREATE SEQUENCE S9.Q", "JYP9020E"},                  // no such schema
      {"CREATE SEQUENCE S1.Q START WITH 0", "JYP9018E"},     // below the minimum
      {"CREATE SEQUENCE S1.Q START WITH 4 MAXVALUE 3", "JYP9018E"},  // above the maximum
      {"CREATE SEQUENCE S1.Q INCREMENT BY -1 START WITH 0", "JYP9018E"},  // above the default maximum going down
      {"CREATE SEQUENCE S1.Q INCREMENT BY 0", "JYP9018E"},
      {"CREATE ROLE R1", "JYP9022E"},
      {"DROP ROLE R9", "JYP9023E"},
      {"GRANT R9 TO ADMIN", "JYP9023E"},
      {"GRANT R1 TO NOBODY", "JYP9006E"},
      {"REVOKE R1 FROM ADMIN", "JYP9024E"},                  // never granted
      {"DROP SCHEMA S1", "JYP9021E"},                        // holds objects
      {"DROP SCHEMA S9 CASCADE", "JYP9020E"},
  };
  // None of the refusals may change CatalogueObjects or add a role grant.
  const Rows before = CatalogueObjects(*session_);
  for (const Case& c : cases) {
    const std::string error = DdlErrorOf(*session_, c.sql);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.sql << ": " << error;
  }
  EXPECT_EQ(CatalogueObjects(*session_), before);
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_ROLE_GRANT"), Rows{{"0"}});

  // What is kept: the sequence's clauses, the role's grants and its drop.
  RunDdl(*session_, "CREATE SEQUENCE S1.Q INCREMENT BY -2 MAXVALUE -1 CYCLE CACHE 20, 5 ORDER");
  // INCREMENT BY -2 makes Q descending, so without START WITH it starts at its MAXVALUE, -1. The
  // unset minimum is stored as -999999999999999999. CYCLE and ORDER are stored as Y, and CACHE 20,
  // 5 as CACHE_VAL 20 and CACHE_MIN_VAL 5.
  EXPECT_EQ(DirectQuery(*session_,
                  "SELECT START_WITH_VAL, MIN_VAL, MAX_VAL, INCREMENT_VAL, CYCLE_SPEC, ORDER_SPEC, CACHE_VAL, "
                  "CACHE_MIN_VAL FROM RDBII_SYSTEM.RDBII_SEQUENCE WHERE SEQUENCE_NAME = 'Q'"),
            (Rows{{"-1", "-999999999999999999", "-1", "-2", "Y", "Y", "20", "5"}}));
  // Granting to two grantees, then revoking from PUBLIC, leaves ADMIN's grant alone.
  RunDdl(*session_, "GRANT R1 TO ADMIN, PUBLIC");
  RunDdl(*session_, "REVOKE R1 FROM PUBLIC");
  EXPECT_EQ(DirectQuery(*session_, "SELECT GRANTOR, GRANTEE FROM RDBII_SYSTEM.RDBII_ROLE_GRANT"),
            (Rows{{"ADMIN", "ADMIN"}}));
  // Dropping R1 removes its remaining grant and its role row, leaving no role.
  RunDdl(*session_, "DROP ROLE R1");
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_ROLE_GRANT"), Rows{{"0"}});
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_ROLE"), Rows{{"0"}});
}

}  // namespace

namespace {

TEST_F(UpkeepTest, AlterTableAddsColumnsAndKeepsCommentsAndATableOnASpaceHasItsBaseStorage) {
  // A base table with a key, made ON a space.
  RunDdl(*session_, "CREATE TABLE S1.T6 (A INTEGER NOT NULL, PRIMARY KEY(A)) ON DBSPACE1");
  const std::string dsis = "SELECT DSO_NAME, NAME, CODE, TYPE FROM RDBII_SYSTEM.RDBII_DSI_STATUS WHERE TABLE_NAME = 'T6'";
  // Made ON a space, T6 gets a DSI named after itself with code 1 and type T, so a second DSO on
  // T6 is refused with 9012.
  EXPECT_EQ(DirectQuery(*session_, dsis), (Rows{{"T6", "T6", "1", "T"}}));
  EXPECT_NE(DdlErrorOf(*session_, "CREATE DSO D6 FROM S1.T6 TYPE SEQUENTIAL(PAGESIZE(4))").find("JYP9012E"),
            std::string::npos);

  // Two ADD clauses in one statement, with CRLF and long blanks. The default 'x(' holds a
  // parenthesis inside a literal, which must not end the clause.
  RunDdl(*session_, "ALTER TABLE S1.T6\r\nADD(B                              CHAR(3) DEFAULT 'x(')\r\nADD(C INTEGER)");
  const std::string columns =
      "SELECT C.COLUMN_NAME, C.ORDINAL_POSITION, C.DATA_TYPE, C.DEFAULT_VALUE FROM RDBII_SYSTEM.RDBII_COLUMN C, "
      "RDBII_SYSTEM.RDBII_TABLE T WHERE C.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'T6' ORDER BY C.COLUMN_CODE";
  // Added columns follow A at positions 2 and 3. B's default is kept with its quotes; columns
  // without a default show NULL.
  EXPECT_EQ(DirectQuery(*session_, columns),
            (Rows{{"A", "1", "IN", "NULL"}, {"B", "2", "CH", "'x('"}, {"C", "3", "IN", "NULL"}}));
  // Only the key's constraint exists; ADD made none.
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_CONSTRAINT C, RDBII_SYSTEM.RDBII_TABLE T "
                             "WHERE C.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'T6'"),
            Rows{{"1"}});
  // Copies T1's C2 (1) into A and C, while B, left out, takes 'x('.
  RunDdl(*session_, "INSERT INTO S1.T6 (A, C) SELECT C2, C2 FROM S1.T1");
  EXPECT_EQ(DirectQuery(*session_, "SELECT A, B, C FROM S1.T6"), (Rows{{"1", "x(", "1"}}));

  // COLUMN_CODE = 0 gives 1 for the table comment and 0 for a column comment.
  const std::string comments =
      "SELECT M.COMMENT_TYPE, M.COLUMN_CODE = 0, M.COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_COMMENT M, "
      "RDBII_SYSTEM.RDBII_TABLE T WHERE M.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'T6' ORDER BY 1";
  // A table comment with a doubled quote, then a column comment, then a second table comment that
  // replaces the first, leaving one TV row.
  RunDdl(*session_, "ALTER TABLE S1.T6 COMMENT '表''s'");
  RunDdl(*session_, "ALTER TABLE S1.T6 MODIFY B COMMENT 'b'");
  RunDdl(*session_, "ALTER TABLE S1.T6 COMMENT 'new'");
  EXPECT_EQ(DirectQuery(*session_, comments), (Rows{{"CL", "0", "b"}, {"TV", "1", "new"}}));
  // COMMENT OFF removes B's comment, then the table's.
  RunDdl(*session_, "ALTER TABLE S1.T6 MODIFY B COMMENT OFF");
  EXPECT_EQ(DirectQuery(*session_, comments), (Rows{{"TV", "1", "new"}}));
  RunDdl(*session_, "ALTER TABLE S1.T6 COMMENT OFF");
  EXPECT_EQ(DirectQuery(*session_, comments), Rows{});
  // An unknown column is refused naming it, and a missing table with 7202. A statement whose
  // second ADD is malformed gets 9026 without applying its valid first clause, as the column count
  // of 3 shows.
  EXPECT_NE(DdlErrorOf(*session_, "ALTER TABLE S1.T6 MODIFY Z COMMENT 'z'").find("Z"), std::string::npos);
  EXPECT_NE(DdlErrorOf(*session_, "ALTER TABLE S1.NONE COMMENT 'x'").find("JYP7202E"), std::string::npos);
  EXPECT_NE(DdlErrorOf(*session_, "ALTER TABLE S1.T6 ADD(D INTEGER) ADD E").find("JYP9026E"), std::string::npos);
  EXPECT_EQ(DirectQuery(*session_, columns).size(), 3u);

  // A compile's second stage: the base storage goes, the table's own comes.
  RunDdl(*session_, "DROP DSI T6 CASCADE");
  // With the base DSI and DSO dropped, T6 has no DSI status rows left, and a DSO of its own can
  // then be made.
  RunDdl(*session_, "DROP DSO T6 CASCADE");
  EXPECT_EQ(DirectQuery(*session_, dsis), Rows{});
  RunDdl(*session_, "CREATE DSO D6 FROM S1.T6 TYPE SEQUENTIAL(PAGESIZE(4))");
}

// Every ALTER TABLE the stand-in runs leaves the catalogue as the table
// is; one it cannot follow is refused and changes nothing.
TEST_F(UpkeepTest, AlterTableInEveryFormKeepsTheCatalogueAsTheTableIs) {
  RunDdl(*session_, "CREATE TABLE S1.T7 (A INTEGER NOT NULL, PRIMARY KEY(A))");
  RunDdl(*session_, "ALTER TABLE S1.T7 ADD(M CHAR(1))");
  RunDdl(*session_, "ALTER TABLE S1.T7 MODIFY M COMMENT 'm'");
  // One string per catalogued column, "name:position:type", in position order.
  const std::string catalogue =
      "SELECT C.COLUMN_NAME || ':' || C.ORDINAL_POSITION || ':' || C.DATA_TYPE FROM RDBII_SYSTEM.RDBII_COLUMN C, "
      "RDBII_SYSTEM.RDBII_TABLE T WHERE C.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'T7' ORDER BY "
      "C.ORDINAL_POSITION";
  const std::string inSqlite = "SELECT group_concat(name, ',') FROM pragma_table_info('T7', 'S1')";
  struct Case {
    const char* sql;
    const char* refusal;  // empty: runs
    Rows columns;         // as the catalogue lists them after
    const char* sqliteColumns;
  };
  // Cases run in order on one table. ADD works without parentheses, and in lower case with COLUMN
  // and a quoted name kept as "e" with type SI. DROP COLUMN M and DROP(D) renumber what follows,
  // so e moves from 4 to 3 to 2. A missing column is refused with 9025 and the three RENAME forms
  // with 9026, the last also withholding its ADD; each leaves both lists as they were.
  const Case cases[] = {
      {"ALTER TABLE S1.T7 ADD D INTEGER", "", {{"A:1:IN"}, {"M:2:CH"}, {"D:3:IN"}}, "A,M,D"},
      {"alter table s1.t7 add column \"e\" SMALLINT", "", {{"A:1:IN"}, {"M:2:CH"}, {"D:3:IN"}, {"e:4:SI"}},
       "A,M,D,e"},
      {"ALTER TABLE S1.T7 DROP COLUMN M", "", {{"A:1:IN"}, {"D:2:IN"}, {"e:3:SI"}}, "A,D,e"},
      {"ALTER TABLE S1.T7 DROP(D)", "", {{"A:1:IN"}, {"e:2:SI"}}, "A,e"},
      {"ALTER TABLE S1.T7 DROP COLUMN NONE", "JYP9025E", {{"A:1:IN"}, {"e:2:SI"}}, "A,e"},
      {"ALTER TABLE S1.T7 RENAME TO T8", "JYP9026E", {{"A:1:IN"}, {"e:2:SI"}}, "A,e"},
      {"ALTER TABLE S1.T7 RENAME COLUMN A TO Z", "JYP9026E", {{"A:1:IN"}, {"e:2:SI"}}, "A,e"},
      {"ALTER TABLE S1.T7 ADD(F INTEGER) RENAME TO T8", "JYP9026E", {{"A:1:IN"}, {"e:2:SI"}}, "A,e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::string error = DdlErrorOf(*session_, c.sql);
    // An empty refusal means the statement must run.
    if (*c.refusal) {
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
    }
    EXPECT_EQ(DirectQuery(*session_, catalogue), c.columns);
    EXPECT_EQ(SqliteQuery(*session_, inSqlite), (Rows{{c.sqliteColumns}}));
  }
  // The dropped column's comment went with it.
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_COMMENT M, RDBII_SYSTEM.RDBII_TABLE T "
                                   "WHERE M.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'T7'"),
            Rows{{"0"}});
}

TEST_F(UpkeepTest, AFailureAskedForSomeTimesEndsAfterThem) {
  // The third argument limits the rule to one match: the first CREATE of T9 fails and the second
  // runs.
  symfoware::FailStatementsMatching("^CREATE TABLE S1\\.T9", "JYP9999E once", 1);
  EXPECT_EQ(DdlErrorOf(*session_, "CREATE TABLE S1.T9 (A INTEGER)"), "JYP9999E once");
  EXPECT_EQ(DdlErrorOf(*session_, "CREATE TABLE S1.T9 (A INTEGER)"), "");
  symfoware::ClearStatementFailures();
}

TEST_F(UpkeepTest, GrantsToUsersAndRolesHoldOnATableMadeAgainUnderItsName) {
  symfoware::AddUser(session_->Database(), "U2", "pw");
  // Role R1 exists only as a catalogue row.
  testing_odbc::WriteCatalogue(*session_, "INSERT INTO RDBII_SYSTEM.RDBII_ROLE VALUES (990, 'R1', 'ADMIN', '')");
  // Non-ADMIN grantees of T2 with grantable flag, and role privileges on T2 with an empty flag,
  // found through T2's current code.
  const std::string grants =
      "SELECT P.GRANTEE, P.PRIVILEGE_TYPE, P.IS_GRANTABLE FROM RDBII_SYSTEM.RDBII_PRIVILEGES P, "
      "RDBII_SYSTEM.RDBII_TABLE T WHERE P.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'T2' AND P.GRANTEE <> 'ADMIN' "
      "UNION ALL SELECT R.ROLE_NAME, P.PRIVILEGE_TYPE, '' FROM RDBII_SYSTEM.RDBII_ROLE_PRIV P, RDBII_SYSTEM.RDBII_ROLE "
      "R, RDBII_SYSTEM.RDBII_TABLE T WHERE R.ROLE_CODE = P.ROLE_CODE AND P.OBJECT_CODE = T.TABLE_CODE AND "
      "T.TABLE_NAME = 'T2' ORDER BY 1";
  // Two rounds of grant, drop with CASCADE and remake. The second round must list exactly the
  // first round's rows, so nothing from the dropped table remains to double or mask them.
  for (int round = 0; round < 2; ++round) {
    RunDdl(*session_, "GRANT SELECT ON TABLE S1.T2 TO U2 WITH GRANT OPTION");
    RunDdl(*session_, "GRANT INSERT ON TABLE S1.T2 TO ROLE R1");
    EXPECT_EQ(DirectQuery(*session_, grants), (Rows{{"R1", "INSERT", ""}, {"U2", "SELECT", "YES"}})) << round;
    RunDdl(*session_, "DROP TABLE S1.T2 CASCADE");
    // The drop takes both the user's and the role's grants on T2.
    EXPECT_EQ(DirectQuery(*session_, grants), Rows{});
    RunDdl(*session_, "CREATE TABLE S1.T2 (K INTEGER) ON DBSPACE1");
  }
  // After the last remake, no catalogue row refers to a dropped code.
  EXPECT_EQ(OrphanRows(*session_), Rows{});
}

}  // namespace

namespace {

using Row = std::vector<std::string>;

// The catalogue's rows of view S1.W: check option, query, view comment,
// and per column name, type, lengths and comment.
Rows ViewRows(platform::SqlSession& session) {
  // First comes a row for view W itself: 'TABLE', its check option, its stored query, its TV
  // comment or '', '' and 0. Then one row per column: name, type, character and octet lengths or
  // '', CL comment or '', and its column code. ORDER BY 6 puts the view row first, its 0 below the
  // column codes.
  return DirectQuery(session,
               "SELECT 'TABLE', T.CHECK_OPTION, D.DESC_VALUE, IFNULL(M.COMMENT_VALUE, ''), '', 0 FROM "
               "RDBII_SYSTEM.RDBII_TABLE T LEFT JOIN RDBII_SYSTEM.RDBII_DESCRIPTION D ON D.OBJECT_CODE = T.TABLE_CODE "
               "LEFT JOIN RDBII_SYSTEM.RDBII_COMMENT M ON M.TABLE_CODE = T.TABLE_CODE AND M.COMMENT_TYPE = 'TV' "
               "WHERE T.TABLE_NAME = 'W' UNION ALL "
               "SELECT C.COLUMN_NAME, C.DATA_TYPE, IFNULL(C.CHAR_MAX_LENGTH, ''), IFNULL(C.CHAR_OCTET_LENGTH, ''), "
               "IFNULL(M.COMMENT_VALUE, ''), C.COLUMN_CODE FROM RDBII_SYSTEM.RDBII_COLUMN C JOIN "
               "RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = C.TABLE_CODE LEFT JOIN RDBII_SYSTEM.RDBII_COMMENT M ON "
               "M.TABLE_CODE = C.TABLE_CODE AND M.COLUMN_CODE = C.COLUMN_CODE AND M.COMMENT_TYPE = 'CL' "
               "WHERE T.TABLE_NAME = 'W' ORDER BY 6");
}

TEST_F(UpkeepTest, AViewInTheLongFormKeepsItsClausesInTheCatalogueAndARollbackTakesBothBack) {
  // NCHAR VARYING(10) gives the national column whose byte length is checked below.
  RunDdl(*session_, "CREATE TABLE S1.N (K INTEGER, NM NCHAR VARYING(10))");
  // The long form: a column list with a comment on A, a view comment with a doubled quote, CRLF
  // line ends and WITH CHECK OPTION.
  RunDdl(*session_,
         "CREATE VIEW S1.W\r\n    (A COMMENT 'キー',B)\r\nCOMMENT 'it''s'\r\nAS\r\nSELECT K, NM FROM S1.N WHERE K > 0\r\n"
         "WITH CHECK OPTION");
  const Rows made = ViewRows(*session_);
  // One view row and two column rows.
  ASSERT_EQ(made.size(), 3u);
  // Check option Y; the stored query is the SELECT alone, without the check clause, and the
  // comment has its doubled quote undone.
  EXPECT_EQ(made[0], (Row{"TABLE", "Y", "SELECT K, NM FROM S1.N WHERE K > 0", "it's", "", "0"}));
  // The column code is cut off before comparing; A takes K's type IN and has no lengths.
  EXPECT_EQ((Row{made[1].begin(), made[1].end() - 1}), (Row{"A", "IN", "", "", "キー"}));
  // A national character column: its bytes, not its characters.
  EXPECT_EQ((Row{made[2].begin(), made[2].end() - 1}), (Row{"B", "NV", "10", "20", ""}));
  // One RDBII_TABLE_USAGE row records that W reads N.
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE_USAGE U, RDBII_SYSTEM.RDBII_TABLE T, "
                             "RDBII_SYSTEM.RDBII_TABLE V WHERE U.OBJECT_CODE = V.TABLE_CODE AND V.TABLE_NAME = 'W' "
                             "AND U.TABLE_CODE = T.TABLE_CODE AND T.TABLE_NAME = 'N'"),
            (Rows{{"1"}}));

  // The editor's compile: DROP and a CREATE that fails, rolled back.
  DirectQuery(*session_, "BEGIN");
  // Inside BEGIN: the drop and a create that fails on SELEC, then ROLLBACK.
  RunDdl(*session_, "DROP VIEW S1.W");
  EXPECT_FALSE(DdlErrorOf(*session_, "CREATE VIEW S1.W AS SELEC K FROM S1.N").empty());
  DirectQuery(*session_, "ROLLBACK");
  // Both the catalogue rows and the view come back; N is empty, so W counts 0.
  EXPECT_EQ(ViewRows(*session_), made);
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM S1.W"), (Rows{{"0"}}));

  // A view made after the rollback is described, in the short form without
  // the clauses.
  DirectQuery(*session_, "BEGIN");
  // Remade in the short form: check option N, no comment, and the column named NM after what it
  // selects.
  RunDdl(*session_, "DROP VIEW S1.W");
  RunDdl(*session_, "CREATE VIEW S1.W AS SELECT NM FROM S1.N");
  DirectQuery(*session_, "COMMIT");
  const Rows remade = ViewRows(*session_);
  ASSERT_EQ(remade.size(), 2u);
  EXPECT_EQ(remade[0], (Row{"TABLE", "N", "SELECT NM FROM S1.N", "", "", "0"}));
  EXPECT_EQ((Row{remade[1].begin(), remade[1].end() - 1}), (Row{"NM", "NV", "10", "20", ""}));
}

// The catalogue keeps a view's query as the server reads it: from the AS
// that is a word outside parentheses to its last word, whatever the column
// list, comments, quoted names and literals before it hold.
TEST_F(UpkeepTest, AViewsQueryIsWhatFollowsItsAsAndNothingBefore) {
  // N gets one row, and W0 is made over it for the last case.
  RunDdl(*session_, "CREATE TABLE S1.N (K INTEGER, NM NCHAR VARYING(10))");
  RunDdl(*session_, "INSERT INTO S1.N VALUES (1, 'a')");
  RunDdl(*session_, "CREATE VIEW S1.W0 AS SELECT K FROM S1.N");
  struct Case {
    const char* create;
    const char* query;
    const char* checkOption;
  };
  // The query starts at the first AS outside parentheses, quoted names, literals and comments. A
  // quoted "X AS Y", an AS in a block comment or a comment literal, and AS inside the query do not
  // move it. A trailing comment, a semicolon and WITH CHECK OPTION, even split by comments, are
  // cut off; the same words inside a literal stay. Unquoted words of the lower-case case come back
  // in upper case.
  const Case cases[] = {
      {"CREATE VIEW S1.W (\"X AS Y\") AS SELECT K FROM S1.N", "SELECT K FROM S1.N", "N"},
      {"CREATE VIEW S1.W /* AS it was */ AS SELECT K FROM S1.N -- as\n", "SELECT K FROM S1.N", "N"},
      {"CREATE VIEW S1.W (A COMMENT 'A AS B', B) COMMENT 'AS' AS SELECT K, NM FROM S1.N", "SELECT K, NM FROM S1.N",
       "N"},
      {"create view S1.W as select k as \"AS\" from S1.N;", "SELECT K AS \"AS\" FROM S1.N", "N"},
      {"CREATE VIEW S1.W (A, B) AS SELECT K, (NM) AS X FROM S1.N WHERE K > 0 WITH -- c\nCHECK /* c */ OPTION;",
       "SELECT K, (NM) AS X FROM S1.N WHERE K > 0", "Y"},
      {"CREATE VIEW S1.W AS SELECT K, 'WITH CHECK OPTION' T FROM S1.W0", "SELECT K, 'WITH CHECK OPTION' T FROM S1.W0",
       "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.create);
    RunDdl(*session_, c.create);
    const Rows rows = ViewRows(*session_);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0][1], c.checkOption);
    EXPECT_EQ(rows[0][2], c.query);
    // Each view must read N's one row.
    EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM S1.W"), (Rows{{"1"}}));
    // Dropped so the next case can make W again.
    RunDdl(*session_, "DROP VIEW S1.W");
  }
}

}  // namespace

namespace {

// A column whose default takes a sequence's value: the catalogue holds the
// reference as the server reads it (never the call the stand-in runs), the
// default fills a NOT NULL column left out, a key that is SQLite's row
// number included, and a key that came with a value keeps it.
TEST_F(UpkeepTest, ASequenceDefaultIsCataloguedAsWrittenAndFillsTheColumnsLeftOut) {
  // Q starts at 10; "q 2", with a blank in its quoted name, starts at 100.
  RunDdl(*session_, "CREATE SEQUENCE S1.Q START WITH 10");
  RunDdl(*session_, "CREATE SEQUENCE S1.\"q 2\" START WITH 100");
  struct Case {
    const char* table;
    const char* columns;  // the defaulted column ID's definition, then the rest
    const char* catalogued;
  };
  // SK's single INTEGER key makes ID SQLite's row number. SB's default is in lower case without
  // parentheses and is catalogued in upper case. SD draws from "q 2" for a DECIMAL column in a
  // two-column key.
  const Case cases[] = {
      {"SK", "ID INTEGER NOT NULL DEFAULT (S1.Q.NEXTVAL), N CHAR(1), PRIMARY KEY(ID)", "S1.Q.NEXTVAL"},
      {"SB", "ID INTEGER NOT NULL DEFAULT s1.q.nextval, N CHAR(1)", "S1.Q.NEXTVAL"},
      {"SD", "ID DECIMAL(9,0) NOT NULL DEFAULT (S1.\"q 2\".NEXTVAL), N CHAR(1), PRIMARY KEY(ID, N)",
       "S1.\"q 2\".NEXTVAL"},
  };
  // Query prefix; each case appends its table name and the closing quote.
  const std::string defaults =
      "SELECT C.DEFAULT_VALUE FROM RDBII_SYSTEM.RDBII_COLUMN C, RDBII_SYSTEM.RDBII_TABLE T "
      "WHERE C.TABLE_CODE = T.TABLE_CODE AND C.COLUMN_NAME = 'ID' AND T.TABLE_NAME = '";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string table = std::string("S1.") + c.table;
    RunDdl(*session_, "CREATE TABLE " + table + " (" + c.columns + ")");
    EXPECT_EQ(DirectQuery(*session_, defaults + c.table + "'"), (Rows{{c.catalogued}}));
    // The three inserts leave ID out, give ID as 5, and leave ID out in an INSERT ... SELECT of
    // one row from RDBII_ASSISTTABLE.
    RunDdl(*session_, "INSERT INTO " + table + " (N) VALUES ('a')");
    RunDdl(*session_, "INSERT INTO " + table + " (ID, N) VALUES (5, 'b')");
    RunDdl(*session_, "INSERT INTO " + table + " (N) SELECT 'c' FROM RDBII_SYSTEM.RDBII_ASSISTTABLE");
    // Ordered by N as a, b, c: b keeps 5, and c's ID is one more than a's.
    const Rows rows = DirectQuery(*session_, "SELECT N, ID FROM " + table + " ORDER BY N");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"b", "5"}));
    // Two values the sequence gave, one after the other.
    EXPECT_EQ(std::stoll(rows[2][1]), std::stoll(rows[0][1]) + 1);
  }
  // SK got 10 and 11 from Q around the given 5, and SD got 100 and 101 from "q 2". SB also draws
  // from Q, so only its consecutive pair is checked.
  EXPECT_EQ(DirectQuery(*session_, "SELECT ID FROM S1.SK ORDER BY N"), (Rows{{"10"}, {"5"}, {"11"}}));
  EXPECT_EQ(DirectQuery(*session_, "SELECT ID FROM S1.SD ORDER BY N"), (Rows{{"100"}, {"5"}, {"101"}}));
  // A sequence's value in an expression is no default the server takes.
  EXPECT_NE(DdlErrorOf(*session_, "CREATE TABLE S1.SE (ID INTEGER DEFAULT (S1.Q.NEXTVAL + 1000), N CHAR(1))")
                .find("JYP9127E"),
            std::string::npos);
  // The refusal of a key without a default stands.
  RunDdl(*session_, "CREATE TABLE S1.NK (ID INTEGER NOT NULL, N CHAR(1), PRIMARY KEY(ID))");
  // A key with no default, left out, is refused with 5012.
  EXPECT_NE(DdlErrorOf(*session_, "INSERT INTO S1.NK (N) VALUES ('a')").find("JYP5012E"), std::string::npos);
}

}  // namespace

namespace {

// The UNIQUE constraints of a CREATE TABLE are catalogued as written, one
// on the key's columns (SQLite keeps no index of it) and a second on the
// same columns included, and as ALTER TABLE adds them: a copy of the table
// writes them all again.
TEST_F(UpkeepTest, UniqueConstraintsAreCataloguedAsWrittenAlsoOnTheKeysColumns) {
  struct Case {
    const char* table;
    const char* columns;
    const char* uniques;  // each constraint's columns, "|" between constraints
  };
  // U1 repeats the key's columns. U2 has an inline UNIQUE on B, K2 on (B, A) and one on C; its
  // CHECK is not a UK. U3 lists UNIQUE(B) twice and both are kept. U4 has a quoted name with a
  // blank, and a literal default that reads like a constraint but is none. U5 has none.
  const Case cases[] = {
      {"U1", "A INTEGER NOT NULL, B CHAR(2) NOT NULL, PRIMARY KEY(A, B), UNIQUE(A, B)", "A,B"},
      {"U2", "A INTEGER NOT NULL, B CHAR(2) NOT NULL UNIQUE, C INTEGER DEFAULT (1), PRIMARY KEY(A, B), "
             "CONSTRAINT K2 UNIQUE (B, A), UNIQUE(C), CHECK (C > 0)",
       "B|B,A|C"},
      {"U3", "A INTEGER NOT NULL PRIMARY KEY, B INTEGER, UNIQUE(B), UNIQUE(B)", "B|B"},
      {"U4", "\"a b\" INTEGER NOT NULL UNIQUE, B CHAR(9) DEFAULT 'UNIQUE(B)'", "a b"},
      {"U5", "A INTEGER", ""},
  };
  // The inner query joins each UK constraint's columns with ',' in position order, and the outer
  // one joins constraints with '|' in code order. For U5 no row reaches the outer GROUP_CONCAT, so
  // it gives NULL, which is read back as "".
  const std::string uniques =
      "SELECT GROUP_CONCAT(N, '|') FROM (SELECT GROUP_CONCAT(K.COLUMN_NAME, ',') N FROM (SELECT C.CONSTRAINT_CODE, "
      "K.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_CONSTRAINT C JOIN RDBII_SYSTEM.RDBII_COLUMN_USAGE U ON U.OBJECT_CODE = "
      "C.CONSTRAINT_CODE JOIN RDBII_SYSTEM.RDBII_COLUMN K ON K.COLUMN_CODE = U.COLUMN_CODE JOIN "
      "RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = C.TABLE_CODE WHERE C.CONSTRAINT_TYPE = 'UK' AND T.TABLE_NAME = "
      "?1 ORDER BY C.CONSTRAINT_CODE, U.ORDINAL_POSITION) K GROUP BY K.CONSTRAINT_CODE ORDER BY K.CONSTRAINT_CODE)";
  // Runs the query through Qt on the session's database, binding the table name to ?1; next() must
  // give the single aggregate row.
  const auto uniquesOf = [&](const std::string& table) {
    QSqlQuery q(session_->Database());
    EXPECT_TRUE(q.prepare(QString::fromStdString(uniques)));
    q.addBindValue(QString::fromStdString(table));
    EXPECT_TRUE(q.exec() && q.next()) << table;
    return q.value(0).toString().toStdString();
  };
  for (const Case& c : cases) {
    RunDdl(*session_, std::string("CREATE TABLE S1.") + c.table + " (" + c.columns + ")");
    EXPECT_EQ(uniquesOf(c.table), c.uniques) << c.table;
  }
  // The same constraint added after: the catalogue holds what CREATE holds.
  RunDdl(*session_, "CREATE TABLE S1.A1 (A INTEGER NOT NULL, B CHAR(2) NOT NULL, PRIMARY KEY(A, B))");
  RunDdl(*session_, "ALTER TABLE S1.A1 ADD UNIQUE(A, B)");
  // ALTER adds the same unique on the key's columns to A1, and its entry must equal U1's ("A,B").
  EXPECT_EQ(uniquesOf("A1"), uniquesOf("U1"));
  // What SQLite keeps stays kept.
  RunDdl(*session_, "INSERT INTO S1.U3 VALUES (1, 7)");
  // SQLite enforces U3's UNIQUE(B): a second row with B = 7 is refused.
  EXPECT_NE(DdlErrorOf(*session_, "INSERT INTO S1.U3 VALUES (2, 7)"), "");
}

// A table SQLite makes is catalogued as its statement reads, however the
// program hands it over (comments and blanks around it, its name without
// the schema, quoted, a default that reads like a name), and a statement
// reported without being handed over first is read for itself.
TEST_F(UpkeepTest, ATableSqliteMakesIsCataloguedAsItsOwnStatementReads) {
  // Schema ADMIN is needed because the unqualified H2 below lands in the user's own schema, as its
  // expected rows show.
  RunDdl(*session_, "CREATE SCHEMA ADMIN");
  const struct {
    const char* sql;
    Rows columns;  // schema, table, column, default, keys
  } cases[] = {
      {"-- made here\nCREATE TABLE S1.H1 (A INTEGER DEFAULT 7, B CHAR(5) DEFAULT 'S1.T1')",
       {{"S1", "H1", "A", "7", ""}, {"S1", "H1", "B", "'S1.T1'", ""}}},
      {"\n  create table H2 (A INTEGER NOT NULL UNIQUE, B INTEGER NOT NULL PRIMARY KEY)  \n",
       {{"ADMIN", "H2", "A", "NULL", "UK"}, {"ADMIN", "H2", "B", "NULL", "PK"}}},
      {"CREATE TABLE S1.\"h 3\" (\"a\" INTEGER)", {{"S1", "h 3", "a", "NULL", ""}}},
  };
  // Lists each column of the named table with schema, table, default and the constraint types on
  // that column's code, in position order.
  const auto catalogued = [&](const std::string& table) {
    return DirectQuery(*session_,
                       "SELECT T.SCHEMA_NAME, T.TABLE_NAME, C.COLUMN_NAME, C.DEFAULT_VALUE, IFNULL((SELECT "
                       "GROUP_CONCAT(K.CONSTRAINT_TYPE) FROM RDBII_SYSTEM.RDBII_CONSTRAINT K JOIN "
                       "RDBII_SYSTEM.RDBII_COLUMN_USAGE U ON U.OBJECT_CODE = K.CONSTRAINT_CODE WHERE U.COLUMN_CODE = "
                       "C.COLUMN_CODE), '') FROM RDBII_SYSTEM.RDBII_TABLE T JOIN RDBII_SYSTEM.RDBII_COLUMN C ON "
                       "C.TABLE_CODE = T.TABLE_CODE WHERE T.TABLE_NAME = '" + table + "' ORDER BY C.ORDINAL_POSITION");
  };
  for (const auto& c : cases) {
    RunDdl(*session_, c.sql);
    // The first expected row's second value names the table to look up.
    EXPECT_EQ(catalogued(c.columns.front()[1]), c.columns) << c.sql;
  }
  // Handed over and never run: the next table reported is described from
  // its own statement, and the one handed over is not there to describe.
  const std::string handed = "CREATE TABLE S1.H4 (X INTEGER)", ran = "CREATE TABLE S1.H5 (Y CHAR(2) DEFAULT 'y')";
  std::vector<QVariant> values;
  // Neither path takes the handed statement over, so it would fall to SQLite; it is then never
  // run.
  ASSERT_FALSE(session_->InterceptWritten(handed, values) || session_->Intercept(session_->Rewrite(handed)));
  // The statement that does run is rewritten, executed straight through Qt, and then reported with
  // Executed.
  const std::string text = session_->Rewrite(ran);
  QSqlQuery q(session_->Database());
  ASSERT_TRUE(q.exec(QString::fromStdString(text)));
  session_->Executed(ran, {}, q);
  // H4 never existed in SQLite, so nothing describes it, and H5 gets only its own column Y.
  EXPECT_EQ(catalogued("H4"), Rows{});
  EXPECT_EQ(catalogued("H5"), (Rows{{"S1", "H5", "Y", "'y'", ""}}));
}

}  // namespace

namespace {

// An index's keys are kept in key order as written, columns and
// expressions, each ascending or descending, in all three forms of the
// statement; a key of anything but the table's columns, literals and
// functions every program has is refused naming it, and makes nothing.
TEST_F(UpkeepTest, IndexKeysAreKeptAsWrittenOrRefusedNamingWhatNoKeyHolds) {
  RunDdl(*session_, "CREATE TABLE S1.X (NAME VARCHAR(10), B INTEGER)");
  // The code and fixed text that begin each refusal; each case appends the name it must report.
  const std::string kRefused = "JYP9088E インデックスのキーには表の列、定数と決定的な関数だけを指定できます: ";
  struct Case {
    const char* sql;
    std::string refusal;  // empty: made
  };
  // Six forms are made: expressions, mixed columns and expressions with ASC or DESC, a quoted
  // column, the older KEY form with a comment inside, and the DSO form. The rest are refused
  // naming RANDOM, the unknown C9 inside LOWER, NVL, a subquery as SELECT, the qualifier X, the
  // special values and NEXTVAL. A quoted "CURRENT_DATE" and NOPE are missing columns (7205), and a
  // trailing comma is a syntax error.
  const Case cases[] = {
      {"CREATE INDEX S1.X.IX1 KEY(LOWER(NAME))", ""},
      {"CREATE INDEX S1.IX2 ON X (NAME, LOWER(NAME) DESC)", ""},
      {"CREATE INDEX S1.IX3 ON X (B + 1)", ""},
      {"CREATE INDEX S1.IX4 ON X (\"B\" ASC, NAME)", ""},
      {"CREATE INDEX S1.X.IX5 KEY(NAME DESC, UPPER(TRIM(NAME)) /* upper */ ASC) ON DBSPACE1", ""},
      {"CREATE DSO IX6\nINDEX ON S1.X(COALESCE(B, 0) * 2 DESC, B)\nTYPE BTREE(PAGESIZE1(4), PAGESIZE2(4))", ""},
      {"CREATE INDEX S1.X.IX7 KEY(RANDOM())", kRefused + "RANDOM"},
      {"CREATE INDEX S1.IX8 ON X (LOWER(C9))", kRefused + "C9"},
      {"CREATE INDEX S1.X.IX9 KEY(NVL(NAME, 'x'))", kRefused + "NVL"},
      {"CREATE INDEX S1.X.IX10 KEY((SELECT MAX(B) FROM S1.X))", kRefused + "SELECT"},
      {"CREATE INDEX S1.IX11 ON X (X.NAME)", kRefused + "X"},
      {"CREATE INDEX S1.X.IX12 KEY(NAME || CURRENT_DATE)", kRefused + "CURRENT_DATE"},
      // A special value alone is no column; a quoted name is one.
      {"CREATE INDEX S1.X.IX15 KEY(CURRENT_DATE)", kRefused + "CURRENT_DATE"},
      {"CREATE INDEX S1.IX16 ON X (current_timestamp DESC)", kRefused + "CURRENT_TIMESTAMP"},
      {"CREATE DSO IX17 INDEX ON S1.X(B, USER) TYPE BTREE(PAGESIZE1(4), PAGESIZE2(4))", kRefused + "USER"},
      {"CREATE INDEX S1.X.IX18 KEY(\"CURRENT_DATE\")", "JYP7205E"},
      {"CREATE INDEX S1.X.IX19 KEY(NOPE)", "JYP7205E"},
      {"CREATE DSO IX13 INDEX ON S1.X(B, S1.Q.NEXTVAL) TYPE BTREE(PAGESIZE1(4), PAGESIZE2(4))",
       kRefused + "NEXTVAL"},
      {"CREATE INDEX S1.X.IX14 KEY(B, )", "JYP9010E"},
  };
  for (const Case& c : cases) {
    const std::string error = DdlErrorOf(*session_, c.sql);
    if (c.refusal.empty())
      EXPECT_EQ(error, "") << c.sql;
    else
      EXPECT_NE(error.find(c.refusal), std::string::npos) << c.sql << ": " << error;
  }
  // Each key of the made indexes: position, column or '-', expression or '-', order, and 1 when
  // the usage row at the same position names the same column. LIKE 'IX%' would also catch IX7 to
  // IX19, so their absence shows the refusals made no catalogue index.
  EXPECT_EQ(DirectQuery(*session_,
                        "SELECT I.INDEX_DSO_NAME, K.ORDINAL_POSITION, IFNULL(C.COLUMN_NAME, '-'), "
                        "IFNULL(K.KEY_EXPRESSION, '-'), K.KEY_ORDER, U.COLUMN_CODE = K.COLUMN_CODE FROM "
                        "RDBII_SYSTEM.RDBII_INDEX I JOIN RDBII_SYSTEM.RDBII_INDEX_KEY K ON K.INDEX_DSO_CODE = "
                        "I.INDEX_DSO_CODE AND K.TABLE_CODE = I.TABLE_CODE JOIN RDBII_SYSTEM.RDBII_COLUMN_USAGE U ON "
                        "U.OBJECT_CODE = I.INDEX_DSO_CODE AND U.LIST_TYPE = 'I' AND U.ORDINAL_POSITION = "
                        "K.ORDINAL_POSITION LEFT JOIN RDBII_SYSTEM.RDBII_COLUMN C ON C.TABLE_CODE = K.TABLE_CODE AND "
                        "C.COLUMN_CODE = K.COLUMN_CODE WHERE I.INDEX_DSO_NAME LIKE 'IX%' ORDER BY 1, 2"),
            (Rows{{"IX1", "1", "-", "LOWER(NAME)", "ASC", "1"},
                  {"IX2", "1", "NAME", "-", "ASC", "1"},
                  {"IX2", "2", "-", "LOWER(NAME)", "DESC", "1"},
                  {"IX3", "1", "-", "B + 1", "ASC", "1"},
                  {"IX4", "1", "B", "-", "ASC", "1"},
                  {"IX4", "2", "NAME", "-", "ASC", "1"},
                  {"IX5", "1", "NAME", "-", "DESC", "1"},
                  {"IX5", "2", "-", "UPPER(TRIM(NAME))", "ASC", "1"},
                  {"IX6", "1", "-", "COALESCE(B, 0) * 2", "DESC", "1"},
                  {"IX6", "2", "B", "-", "ASC", "1"}}));
  // SQLite's indexes call nothing of the stand-in's own, which the tools
  // writing the table lack.
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM S1.sqlite_master WHERE type = 'index' AND name LIKE 'IX%' "
                                   "AND sql NOT LIKE '%STANDIN%'"),
            (Rows{{"6"}}));
  // Dropping the table takes its keys along.
  RunDdl(*session_, "DROP TABLE S1.X");
  // After the table's drop, no key row remains whose index is gone.
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_INDEX_KEY WHERE INDEX_DSO_CODE NOT IN "
                                   "(SELECT INDEX_DSO_CODE FROM RDBII_SYSTEM.RDBII_INDEX)"),
            (Rows{{"0"}}));
}

}  // namespace
