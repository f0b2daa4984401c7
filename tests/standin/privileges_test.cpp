// What one user of a stand-in data source can do to another's objects: only
// what the catalogue grants; the catalogue is written by DDL alone, the
// stand-in's own functions stay its own, and the passwords and files are
// nobody else's to read.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/folder.h"
#include "standin/symfoware/session/standin.h"
#include "tests/common/child_steps.h"

namespace {

const char kNoPrivilegeCode[] = "JYP3511E";
const char kCatalogueWriteCode[] = "JYP3512E";
const char kOwnFunctionCode[] = "JYP3513E";
constexpr mode_t kModeBits = 0777;

// The message a statement run as the program runs it fails with, empty
// when it succeeds.
std::string RunError(platform::SqlSession& session, const std::string& sql) {
  return testing_odbc::RunFailure(session, sql);
}

// A statement one user runs in turn, and what its refusal names (nullptr:
// it runs).
struct TStep {
  platform::SqlSession* user;
  const char* statement;
  const char* refusalNames;
};

// Runs each step in turn: it runs, or its refusal names what the step says
// (and carries `code`, when given).
void RunSteps(const std::vector<TStep>& steps, const char* code = nullptr) {
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.statement);
    const std::string failure = RunError(*step.user, step.statement);
    if (!step.refusalNames) {
      EXPECT_EQ(failure, "");
      continue;
    }
    EXPECT_NE(failure, "");
    if (code) {
      EXPECT_NE(failure.find(code), std::string::npos) << failure;
    }
    EXPECT_NE(failure.find(step.refusalNames), std::string::npos) << failure;
  }
}

// OWNER owns schema S1 with the tables T (one row) and D; OTHER owns S2.
class PrivilegesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    odbc_.CreateStandin("ADMIN", "secret");
    auto admin = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    for (const char* sql : {"CREATE USER OWNER WITH DBMS PASSWORD 'pw1' FOR USER",
                            "CREATE USER OTHER WITH DBMS PASSWORD 'pw2' FOR USER"})
      testing_odbc::RunDdl(*admin, sql);
    owner_ = symfoware::OpenStandinSession("ORVTEST", "OWNER", "pw1");
    other_ = symfoware::OpenStandinSession("ORVTEST", "OTHER", "pw2");
    for (const char* sql : {"CREATE SCHEMA S1", "CREATE TABLE S1.T (C INTEGER)", "INSERT INTO S1.T VALUES (1)",
                            "CREATE TABLE S1.D (C INTEGER)"})
      testing_odbc::RunDdl(*owner_, sql);
    testing_odbc::RunDdl(*other_, "CREATE SCHEMA S2");
  }

  // As they stand in the files, or as `reader`'s program reads them (the
  // views of other schemas among them).
  long long Rows(const std::string& table, platform::SqlSession* reader = nullptr) {
    const std::string sql = "SELECT COUNT(*) FROM " + table;
    QSqlQuery q((reader ? reader : owner_.get())->Database());
    q.exec(QString::fromStdString(reader ? reader->Rewrite(sql) : sql));
    return q.next() ? q.value(0).toLongLong() : -1;
  }

  std::string Folder() const { return odbc_.Path("ORVTEST"); }

  testing_odbc::OdbcFixture odbc_;
  std::unique_ptr<platform::SqlSession> owner_;
  std::unique_ptr<platform::SqlSession> other_;
};

TEST_F(PrivilegesTest, EachKindOfAccessIsRefusedUntilGrantedAndAgainOnceRevoked) {
  struct Case {
    const char* privilege;
    const char* table;
    const char* statement;
    bool repeatable;  // false: done once granted, the object is gone
  };
  const Case cases[] = {
      {"SELECT", "S1.T", "SELECT C FROM S1.T", true},
      {"SELECT", "S1.T", "CREATE TABLE S2.COPY AS SELECT C FROM S1.T", false},
      {"INSERT", "S1.T", "INSERT INTO S1.T VALUES (2)", true},
      {"UPDATE", "S1.T", "UPDATE S1.T SET C = C", true},
      {"DELETE", "S1.T", "DELETE FROM S1.T WHERE C = 99", true},
      {"ALTER", "S1.T", "ALTER TABLE S1.T COMMENT 'changed'", true},
      {"INDEX", "S1.T", "CREATE INDEX S1.T.IX KEY(C)", false},
      {"DROP", "S1.D", "DROP TABLE S1.D", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const std::string grant = std::string(c.privilege) + " ON TABLE " + c.table;
    const std::string refused = RunError(*other_, c.statement);
    EXPECT_NE(refused.find(kNoPrivilegeCode), std::string::npos) << refused;
    EXPECT_NE(refused.find(c.table), std::string::npos) << refused;
    EXPECT_NE(refused.find(c.privilege), std::string::npos) << refused;
    testing_odbc::RunDdl(*owner_, "GRANT " + grant + " TO OTHER");
    EXPECT_EQ(RunError(*other_, c.statement), "");
    if (!c.repeatable) continue;
    testing_odbc::RunDdl(*owner_, "REVOKE " + grant + " FROM OTHER");
    EXPECT_NE(RunError(*other_, c.statement).find(kNoPrivilegeCode), std::string::npos);
  }
  EXPECT_EQ(Rows("S1.T"), 2) << "the row inserted while granted, no other";
}

// Every granted read of a view answers, whatever its query reads: a view
// that reads a table with none of its columns (a count, DISTINCT of a
// constant, a constant per row, a union, an EXISTS), kept in its schema's
// file or reading another schema's table, answers its owner and a user
// granted SELECT on it alone; a user granted nothing is refused naming the
// view, never its table.
TEST_F(PrivilegesTest, EveryFormOfAViewAnswersItsOwnerAndAGrantedUser) {
  auto admin = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  testing_odbc::RunDdl(*admin, "CREATE USER THIRD WITH DBMS PASSWORD 'pw3' FOR USER");
  auto third = symfoware::OpenStandinSession("ORVTEST", "THIRD", "pw3");
  testing_odbc::RunDdl(*owner_, "GRANT SELECT ON TABLE S1.T TO OTHER WITH GRANT OPTION");
  using TRows = std::vector<std::vector<std::string>>;
  struct TForm {
    platform::SqlSession* owner;
    const char* view;
    const char* query;
    TRows rows;
  };
  const TForm forms[] = {
      {owner_.get(), "S1.VCOUNT", "SELECT COUNT(*) FROM S1.T", {{"1"}}},
      {owner_.get(), "S1.VDISTINCT", "SELECT DISTINCT 1 FROM S1.T", {{"1"}}},
      {owner_.get(), "S1.VCONSTANT", "SELECT 2 FROM S1.T", {{"2"}}},
      {owner_.get(), "S1.VGROUPED", "SELECT COUNT(*) FROM S1.T GROUP BY C", {{"1"}}},
      {owner_.get(), "S1.VUNION", "SELECT 1 FROM S1.T UNION SELECT 2 FROM S1.D", {{"1"}}},
      {owner_.get(), "S1.VEXISTS", "SELECT 3 FROM S1.T WHERE EXISTS (SELECT 1 FROM S1.D)", {}},
      {owner_.get(), "S1.VMAX", "SELECT MAX(C) FROM S1.T", {{"1"}}},
      {other_.get(), "S2.VCOUNT", "SELECT COUNT(*) FROM S1.T", {{"1"}}},
      {other_.get(), "S2.VDISTINCT", "SELECT DISTINCT 1 FROM S1.T", {{"1"}}},
  };
  for (const TForm& form : forms) {
    SCOPED_TRACE(std::string(form.view) + ": " + form.query);
    testing_odbc::RunDdl(*form.owner, std::string("CREATE VIEW ") + form.view + " (N) AS " + form.query);
    const std::string read = std::string("SELECT N FROM ") + form.view;
    const testing_odbc::TAnswer owned = testing_odbc::AnswerOf(*form.owner, read);
    EXPECT_EQ(owned.error, "");
    EXPECT_EQ(owned.rows, form.rows);
    const std::string refused = testing_odbc::AnswerOf(*third, read).error;
    EXPECT_NE(refused.find(kNoPrivilegeCode), std::string::npos) << refused;
    EXPECT_NE(refused.find(form.view), std::string::npos) << refused;
    testing_odbc::RunDdl(*form.owner, std::string("GRANT SELECT ON TABLE ") + form.view + " TO THIRD");
    const testing_odbc::TAnswer granted = testing_odbc::AnswerOf(*third, read);
    EXPECT_EQ(granted.error, "");
    EXPECT_EQ(granted.rows, form.rows);
    // Its table stays another's.
    EXPECT_NE(testing_odbc::AnswerOf(*third, "SELECT COUNT(*) FROM S1.T").error.find(kNoPrivilegeCode),
              std::string::npos);
  }
}

// A table dropped in a transaction takes its grants alone: the grantee's
// rights on a table of the same name in another schema, and on the
// dropped table's neighbours, hold on; rolled back, the table and its
// grants are back.
TEST_F(PrivilegesTest, ATableDroppedTakesItsOwnGrantsAloneUntilRolledBack) {
  for (const char* sql : {"CREATE SCHEMA S3", "CREATE TABLE S3.D (C INTEGER)", "GRANT DROP ON TABLE S1.D TO OTHER",
                          "GRANT SELECT ON TABLE S3.D TO OTHER", "GRANT SELECT ON TABLE S1.T TO OTHER"})
    testing_odbc::RunDdl(*owner_, sql);
  for (const bool rolledBack : {false, true}) {
    SCOPED_TRACE(rolledBack ? "after a rollback" : "first");
    other_->Database().transaction();
    EXPECT_EQ(RunError(*other_, "DROP TABLE S1.D"), "");
    EXPECT_EQ(RunError(*other_, "SELECT C FROM S3.D"), "");
    EXPECT_EQ(RunError(*other_, "SELECT C FROM S1.T"), "");
    const std::string gone = RunError(*other_, "SELECT C FROM S1.D");
    EXPECT_EQ(gone.find(kNoPrivilegeCode), std::string::npos) << gone;
    EXPECT_NE(gone, "");
    other_->Database().rollback();
    other_->StatementDone();
  }
  EXPECT_EQ(Rows("S1.D"), 0);
}

// A schema is its maker's from the maker's next statement on, whatever its
// name's form, and no one else's; one made and rolled back is nobody's, its
// name free for another user to make.
TEST_F(PrivilegesTest, ASchemaJustMadeIsItsMakersAloneFromItsNextStatement) {
  platform::SqlSession* const asOwner = owner_.get();
  platform::SqlSession* const asOther = other_.get();
  RunSteps({
               {asOwner, "CREATE SCHEMA S3", nullptr},
               {asOwner, "CREATE TABLE S3.T (C INTEGER)", nullptr},
               {asOther, "CREATE TABLE S3.U (C INTEGER)", "S3"},
               {asOther, "SELECT C FROM S3.T", "S3.T"},
               {asOwner, "GRANT SELECT ON TABLE S3.T TO OTHER", nullptr},
               {asOther, "SELECT C FROM S3.T", nullptr},
               {asOther, "CREATE SCHEMA \"s4\"", nullptr},
               {asOther, "CREATE TABLE \"s4\".T (C INTEGER)", nullptr},
               {asOwner, "CREATE TABLE \"s4\".U (C INTEGER)", "s4"},
               {asOwner, "DROP SCHEMA \"s4\" CASCADE", "s4"},
               {asOther, "DROP SCHEMA \"s4\" CASCADE", nullptr},
               {asOwner, "DROP SCHEMA S3 CASCADE", nullptr},
           },
           kNoPrivilegeCode);
  owner_->Database().transaction();
  EXPECT_EQ(RunError(*owner_, "CREATE SCHEMA S5"), "");
  EXPECT_EQ(RunError(*owner_, "CREATE TABLE S5.T (C INTEGER)"), "");
  owner_->Database().rollback();
  owner_->StatementDone();
  RunSteps({
               {asOther, "CREATE SCHEMA S5", nullptr},
               {asOther, "CREATE TABLE S5.T (C INTEGER)", nullptr},
               {asOwner, "CREATE TABLE S5.U (C INTEGER)", "S5"},
           },
           kNoPrivilegeCode);
}

// Describing a view asks SQLite what its query reads; the statements after
// it are decided as the user's again, and the view's tables are listed.
TEST_F(PrivilegesTest, AfterAViewIsDescribedTheUsersStatementsAreDecidedAsBefore) {
  RunSteps({
      {other_.get(), "CREATE TABLE S2.M (C INTEGER)", nullptr},
      {other_.get(), "CREATE VIEW S2.V AS SELECT C FROM S2.M", nullptr},
      {other_.get(), "SELECT C FROM S1.T", "S1.T"},
      {other_.get(), "CREATE VIEW S2.W AS SELECT C FROM S2.V", nullptr},
      {other_.get(), "INSERT INTO S1.T VALUES (3)", "S1.T"},
      {other_.get(), "CREATE VIEW S2.X AS SELECT C FROM S1.T", "S1.T"},
      {other_.get(), "DELETE FROM S1.T", "S1.T"},
  }, kNoPrivilegeCode);
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_TABLE_USAGE U JOIN RDBII_SYSTEM.RDBII_TABLE V ON V.TABLE_CODE = U.OBJECT_CODE "
                 "JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = U.TABLE_CODE WHERE V.SCHEMA_NAME = 'S2' AND "
                 "V.TABLE_NAME || '>' || T.TABLE_NAME IN ('V>M', 'W>V')"),
            2);
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_TABLE_USAGE U JOIN RDBII_SYSTEM.RDBII_TABLE V ON V.TABLE_CODE = U.OBJECT_CODE "
                 "WHERE V.SCHEMA_NAME = 'S2'"),
            2);
  EXPECT_EQ(Rows("S1.T"), 1);
}

TEST_F(PrivilegesTest, AGrantThroughPublicOrARoleHoldsAndOnlyTheGrantOptionPassesOneOn) {
  // A view reads by its own privilege: its maker must be able to read it all.
  const char* const view = "CREATE VIEW S2.PEEK AS SELECT C FROM S1.T WHERE C > 0 WITH CHECK OPTION";
  EXPECT_NE(RunError(*other_, view).find(kNoPrivilegeCode), std::string::npos);
  testing_odbc::RunDdl(*owner_, "GRANT SELECT ON TABLE S1.T TO PUBLIC");
  EXPECT_EQ(RunError(*other_, "SELECT C FROM S1.T"), "");
  EXPECT_EQ(RunError(*other_, view), "");
  EXPECT_NE(RunError(*other_, "GRANT SELECT ON TABLE S1.T TO ADMIN").find(kNoPrivilegeCode), std::string::npos);
  testing_odbc::RunDdl(*owner_, "GRANT INSERT ON TABLE S1.T TO OTHER WITH GRANT OPTION");
  EXPECT_EQ(RunError(*other_, "GRANT INSERT ON TABLE S1.T TO ADMIN"), "");

  auto admin = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  testing_odbc::RunDdl(*admin, "CREATE ROLE R1");
  testing_odbc::RunDdl(*admin, "GRANT R1 TO OTHER");
  testing_odbc::RunDdl(*owner_, "GRANT DELETE ON TABLE S1.T TO ROLE R1");
  EXPECT_EQ(RunError(*other_, "DELETE FROM S1.T WHERE C = 99"), "");
  EXPECT_NE(RunError(*other_, "UPDATE S1.T SET C = C").find(kNoPrivilegeCode), std::string::npos);
  EXPECT_EQ(RunError(*admin, "UPDATE S1.T SET C = C"), "") << "the administrator needs no grant";
}

// However the closing WITH CHECK OPTION is written, the query checked is
// the one the view runs: a user who may not read S1.T makes no view of it.
TEST_F(PrivilegesTest, AViewClosedWithCheckOptionAndCommentsIsCheckedAsItsQuery) {
  const char* const views[] = {
      "CREATE VIEW S2.V1 AS SELECT * FROM S1.T WITH /* c */ CHECK OPTION",
      "CREATE VIEW S2.V2 AS SELECT C FROM S1.T WITH -- c\nCHECK OPTION;",
      "/* why */ CREATE VIEW S2.V3 (X) AS SELECT C FROM S1.T WHERE C > 0 WITH CHECK /* c */ OPTION -- end",
      "CREATE VIEW S2.V4 AS SELECT C FROM S1.T -- end",
  };
  for (const char* view : views) {
    SCOPED_TRACE(view);
    const std::string refused = RunError(*other_, view);
    EXPECT_NE(refused.find(kNoPrivilegeCode), std::string::npos) << refused;
    EXPECT_NE(refused.find("S1.T"), std::string::npos) << refused;
  }
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S2'"), 0);
  EXPECT_EQ(Rows("RDBII_SYSTEM.STANDIN_CROSS_VIEW"), 0);
  for (const char* read : {"SELECT * FROM S2.V1", "SELECT * FROM S2.V2", "SELECT * FROM S2.V3", "SELECT * FROM S2.V4"})
    EXPECT_NE(RunError(*other_, read), "") << read;

  testing_odbc::RunDdl(*owner_, "GRANT SELECT ON TABLE S1.T TO OTHER");
  for (const char* view : views) EXPECT_EQ(RunError(*other_, view), "") << view;
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S2' AND CHECK_OPTION = 'Y'"), 3);
  for (const char* made : {"S2.V1", "S2.V2", "S2.V3", "S2.V4"}) EXPECT_EQ(Rows(made, other_.get()), 1) << made;
}

TEST_F(PrivilegesTest, UsersStatementsNeitherWriteTheCatalogueNorCallTheStandinsOwnFunctions) {
  auto admin = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  struct Case {
    const char* statement;
    const char* code;
  };
  const Case cases[] = {
      {"INSERT INTO RDBII_SYSTEM.STANDIN_CROSS_VIEW VALUES ('S1', 'V', 'DELETE FROM \"S1\".\"T\"')",
       kCatalogueWriteCode},
      {"UPDATE RDBII_SYSTEM.RDBII_USER SET USER_KIND = 'A'", kCatalogueWriteCode},
      {"DELETE FROM RDBII_SYSTEM.RDBII_PRIVILEGES", kCatalogueWriteCode},
      {"SELECT PASSWORD FROM RDBII_SYSTEM.STANDIN_PASSWORD", kNoPrivilegeCode},
      {"SELECT STANDIN_REFIT('DELETE FROM \"S1\".\"T\"', 1, 'T')", kOwnFunctionCode},
      {"SELECT standin_reference_action(1, 'DELETE', 1)", kOwnFunctionCode},
      // Nor by a WITH query named as the triggers that call them are.
      {"WITH \"STANDIN_RULE.X\" AS (SELECT STANDIN_REFERENCE_ACTION(1, 'DELETE', 1) A) "
       "SELECT A FROM \"STANDIN_RULE.X\"",
       kOwnFunctionCode},
      {"WITH STANDIN_LENGTH_X AS (SELECT STANDIN_REFIT('S1', 'T', 1) A) SELECT A FROM STANDIN_LENGTH_X",
       kOwnFunctionCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    EXPECT_NE(RunError(*other_, c.statement).find(c.code), std::string::npos);
  }
  // Not even the administrator writes the catalogue, by rows or by DDL,
  // reads the passwords or calls the functions.
  const Case catalogueDdl[] = {
      {"DROP TABLE RDBII_SYSTEM.RDBII_PRIVILEGES", kCatalogueWriteCode},
      {"ALTER TABLE RDBII_SYSTEM.RDBII_USER ADD (X INTEGER)", kCatalogueWriteCode},
      {"CREATE TABLE RDBII_SYSTEM.MINE (C INTEGER)", kCatalogueWriteCode},
      {"CREATE INDEX RDBII_SYSTEM.RDBII_USER.UX KEY(USER_NAME)", kCatalogueWriteCode},
      {"DROP VIEW RDBII_SYSTEM.SCHEMATA", kCatalogueWriteCode},
  };
  for (const auto& table : {std::span<const Case>(cases), std::span<const Case>(catalogueDdl)})
    for (const Case& c : table) {
      const std::string failure = RunError(*admin, c.statement);
      EXPECT_NE(failure.find(c.code), std::string::npos) << c.statement << ": " << failure;
    }
  EXPECT_EQ(Rows("RDBII_SYSTEM.sqlite_master WHERE name IN ('RDBII_PRIVILEGES', 'SCHEMATA') OR name LIKE 'MINE%' "
                 "OR sql LIKE '%USER_NAME%X INTEGER%'"),
            2)
      << "the table and the view are as they were, nothing made beside them";
  // Nor does a user take another's account or schema; its own password is
  // its own to change.
  for (const char* sql : {"ALTER USER ADMIN WITH DBMS PASSWORD 'mine' FOR USER", "DROP USER OWNER",
                          "DROP SCHEMA S1 CASCADE"})
    EXPECT_NE(RunError(*other_, sql).find(kNoPrivilegeCode), std::string::npos) << sql;
  EXPECT_EQ(RunError(*other_, "ALTER USER OTHER WITH DBMS PASSWORD 'new' FOR USER"), "");
  // Nor through a view, which would call it for whoever reads it.
  EXPECT_NE(RunError(*other_, "CREATE VIEW S2.V AS SELECT STANDIN_REFIT('DELETE FROM \"S1\".\"T\"', 1, 'T') X")
                .find(kOwnFunctionCode),
            std::string::npos);
  EXPECT_EQ(Rows("S1.T"), 1);
  EXPECT_EQ(Rows("RDBII_SYSTEM.STANDIN_CROSS_VIEW"), 0);
  // The catalogue still follows the users' DDL.
  EXPECT_EQ(RunError(*other_, "CREATE TABLE S2.MINE (C INTEGER)"), "");
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'MINE'"), 1);
}

// A trigger on another user's table takes the TRIGGER privilege on it; a
// role is granted, revoked and dropped by the administrator or its definer
// alone. Each step in turn, by its user, runs or is refused naming what.
TEST_F(PrivilegesTest, TriggersOnOthersTablesAndGrantsOfRolesTakeTheirRight) {
  auto admin = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  testing_odbc::RunDdl(*other_, "CREATE TABLE S2.LOG (C INTEGER)");
  platform::SqlSession* const asAdmin = admin.get();
  platform::SqlSession* const asOwner = owner_.get();
  platform::SqlSession* const asOther = other_.get();
  RunSteps({
      {asOther, "CREATE TRIGGER S2.TR AFTER INSERT ON S1.T DELETE FROM S2.LOG", "S1.T (TRIGGER)"},
      {asOwner, "GRANT TRIGGER ON TABLE S1.T TO OTHER", nullptr},
      {asOther, "CREATE TRIGGER S2.TR AFTER INSERT ON S1.T DELETE FROM S2.LOG", nullptr},
      {asOther, "CREATE TRIGGER S2.TD AFTER DELETE ON S1.D DELETE FROM S2.LOG", "S1.D (TRIGGER)"},
      {asOther, "CREATE TRIGGER S2.TL AFTER DELETE ON LOG DELETE FROM S2.LOG", nullptr},
      {asAdmin, "CREATE TRIGGER S2.TA AFTER DELETE ON S1.D DELETE FROM S2.LOG", nullptr},
      {asAdmin, "CREATE ROLE R1", nullptr},
      {asOther, "GRANT R1 TO OTHER", "ROLE R1"},
      {asOwner, "GRANT R1 TO OWNER", "ROLE R1"},
      {asAdmin, "GRANT R1 TO OTHER", nullptr},
      {asOther, "REVOKE R1 FROM OTHER", "ROLE R1"},
      {asOther, "DROP ROLE R1", "ROLE R1"},
      {asOwner, "CREATE ROLE r2", nullptr},
      {asOwner, "GRANT R1, R2 TO OTHER", "ROLE R1"},
      {asOwner, "GRANT R2 TO OTHER", nullptr},
      {asOwner, "REVOKE \"R2\" FROM OTHER", nullptr},
      {asAdmin, "REVOKE R1 FROM OTHER", nullptr},
      {asOwner, "DROP ROLE R2", nullptr},
  }, kNoPrivilegeCode);
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_TRIGGER"), 3) << "TR, TL and TA";
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_ROLE_GRANT"), 0);
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_ROLE WHERE ROLE_NAME = 'R1'"), 1);
}

// The password store, read past the stand-in as any reader of the file
// could; `change` is run on the file first.
std::vector<std::string> StoredPasswords(const std::string& catalogue, const char* change = nullptr) {
  sqlite3* db = nullptr;
  std::vector<std::string> stored;
  if (sqlite3_open(catalogue.c_str(), &db) != SQLITE_OK) return stored;
  if (change) sqlite3_exec(db, change, nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT PASSWORD FROM STANDIN_PASSWORD ORDER BY USER_NAME", -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) stored.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return stored;
}

TEST_F(PrivilegesTest, PasswordsAreStoredHashedAndTheDataSourceIsItsOwnersAlone) {
  const std::string catalogue = symfoware::SchemaFilePath(Folder(), symfoware::kCatalogueSchema);
  const std::vector<std::string> stored = StoredPasswords(catalogue);
  ASSERT_EQ(stored.size(), 3u);
  for (const std::string& one : stored)
    for (const char* password : {"secret", "pw1", "pw2"}) EXPECT_EQ(one.find(password), std::string::npos) << one;
  EXPECT_NE(stored[0], stored[1]);

  // A password stored as typed by an earlier stand-in still logs on, and
  // is hashed from then on.
  StoredPasswords(catalogue, "UPDATE STANDIN_PASSWORD SET PASSWORD = 'plain' WHERE USER_NAME = 'OTHER'");
  other_.reset();
  EXPECT_THROW(symfoware::OpenStandinSession("ORVTEST", "OTHER", "plai"), platform::SqlError);
  EXPECT_NO_THROW(symfoware::OpenStandinSession("ORVTEST", "OTHER", "plain"));
  for (const std::string& one : StoredPasswords(catalogue)) EXPECT_NE(one, "plain");
  EXPECT_NO_THROW(symfoware::OpenStandinSession("ORVTEST", "OTHER", "plain"));

  struct stat info {};
  ASSERT_EQ(::stat(Folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & kModeBits, 0700u);
  for (const std::string& file : {catalogue, symfoware::SchemaFilePath(Folder(), "S1"),
                                  Folder() + "/" + symfoware::kCommitFileName}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & kModeBits, 0600u);
  }
}

// A third user, and objects of the owner's that other users' one-part
// names could be taken for.
class ThreeUsersTest : public PrivilegesTest {
 protected:
  void SetUp() override {
    PrivilegesTest::SetUp();
    admin_ = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    testing_odbc::RunDdl(*admin_, "CREATE USER THIRD WITH DBMS PASSWORD 'pw3' FOR USER");
    third_ = symfoware::OpenStandinSession("ORVTEST", "THIRD", "pw3");
    for (const char* sql : {"CREATE TABLE S1.K (K INTEGER NOT NULL PRIMARY KEY, V VARCHAR(20))",
                            "INSERT INTO S1.K VALUES (1, 'hidden')", "CREATE TABLE S1.PUB (C INTEGER)",
                            "CREATE SEQUENCE S1.SQ INCREMENT BY 1 START WITH 1 MAXVALUE 2",
                            "CREATE INDEX S1.T.IX KEY(C)", "CREATE PROCEDURE S1.PR() BEGIN NULL; END",
                            "CREATE TRIGGER S1.TR AFTER INSERT ON S1.PUB DELETE FROM S1.D",
                            "GRANT SELECT ON TABLE S1.PUB TO ADMIN", "GRANT SELECT ON TABLE S1.PUB TO THIRD"})
      testing_odbc::RunDdl(*owner_, sql);
    for (const char* sql : {"CREATE TABLE S2.MINE (C INTEGER)", "CREATE TABLE S2.COPY (C INTEGER)"})
      testing_odbc::RunDdl(*other_, sql);
  }

  // The rows a statement of `session`'s gives, each value as text; the
  // failure instead when it fails.
  static std::vector<std::string> Values(platform::SqlSession& session, const std::string& sql) {
    std::vector<std::string> values;
    QSqlQuery q(session.Database());
    if (!q.exec(QString::fromStdString(session.Rewrite(sql)))) return {session.ErrorText(q)};
    while (q.next())
      for (int i = 0; i < q.record().count(); ++i) values.push_back(q.value(i).toString().toStdString());
    session.StatementDone();
    return values;
  }

  std::unique_ptr<platform::SqlSession> admin_;
  std::unique_ptr<platform::SqlSession> third_;
};

// A definition calling one of the stand-in's functions would run it for
// whoever writes the table: none is made, whatever the spelling, and the
// fitting the functions do for the stand-in goes on.
TEST_F(ThreeUsersTest, NoDefinitionNamesTheStandinsFunctionsAndNoneRunsAText) {
  // A DEFAULT calls no function at all: it is refused as no default's form.
  const char kNoDefaultFormCode[] = "JYP9127E";
  const std::pair<const char*, const char*> definitions[] = {
      {"CREATE TABLE S2.X (C DECIMAL(5,2) CHECK (STANDIN_REFIT('S1', 'T', 1) IS NULL))", kOwnFunctionCode},
      {"CREATE TABLE S2.Y (C DECIMAL(5,2), D VARCHAR(200) DEFAULT (STANDIN_REFIT('DELETE FROM \"S1\".\"T\"', 1, 'T')))",
       kNoDefaultFormCode},
      {"CREATE TABLE S2.Z (C DECIMAL(5,2), D INTEGER DEFAULT (standin_fit /* c */ (1, 0, 0)))", kNoDefaultFormCode},
      {"CREATE TABLE S2.W (C INTEGER CHECK (\"STANDIN_LENGTHS\"('T', 'C', 1, 0, C, 0) IS NULL))", kOwnFunctionCode},
      {"ALTER TABLE S2.MINE ADD D INTEGER DEFAULT (STANDIN_FITS(1, 0, 0))", kNoDefaultFormCode},
      {"CREATE VIEW S2.V AS SELECT STANDIN_REFERENCE_ACTION(1, 'DELETE', 1) X", kOwnFunctionCode},
  };
  for (const auto& [definition, code] : definitions) {
    SCOPED_TRACE(definition);
    EXPECT_NE(RunError(*other_, definition).find(code), std::string::npos);
  }
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S2' AND TABLE_NAME IN ('X', 'Y', 'Z', 'W', 'V')"), 0);
  // The refit the stand-in's triggers call runs its own UPDATE of the row,
  // and no other.
  EXPECT_EQ(RunError(*other_, "CREATE TABLE S2.FIT (C DECIMAL(5,2) NOT NULL, CHECK (C > 0))"), "");
  EXPECT_EQ(RunError(*other_, "INSERT INTO S2.FIT VALUES (1.234)"), "");
  EXPECT_EQ(Values(*other_, "SELECT C FROM S2.FIT"), std::vector<std::string>{"1.23"});
  // A DEFAULT planted in the file past the stand-in is refused by SQLite
  // itself when a write would call it.
  sqlite3* file = nullptr;
  ASSERT_EQ(sqlite3_open(symfoware::SchemaFilePath(Folder(), "S2").c_str(), &file), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(file, "ALTER TABLE MINE ADD COLUMN D INTEGER DEFAULT (STANDIN_REFIT('S1', 'T', 1))", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(file);
  EXPECT_NE(RunError(*other_, "INSERT INTO S2.MINE (C) VALUES (1)").find("STANDIN_REFIT"), std::string::npos);
  EXPECT_EQ(Rows("S1.T"), 1);
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_USER WHERE USER_NAME = 'OTHER' AND USER_KIND IN ('A', 'S')"), 0);
  EXPECT_NO_THROW(symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret"));
}

// What a user may not read reaches it by no form of query: WITH, a
// subquery, a copy, a view (read as its owner's, as the owner may read
// now), nor an UPDATE's WHERE.
TEST_F(ThreeUsersTest, NoValueReachesAUserWithoutSelectWhereverItIsRead) {
  const char* const reads[] = {
      "WITH W AS (SELECT V FROM S1.K) SELECT * FROM W",
      "WITH STANDIN_X AS (SELECT V FROM S1.K) SELECT * FROM STANDIN_X",
      "WITH PUB AS (SELECT V FROM S1.K) SELECT * FROM PUB",
      "SELECT * FROM (SELECT V FROM S1.K) X",
      "SELECT C FROM S2.MINE WHERE EXISTS (SELECT 1 FROM S1.K WHERE V LIKE 'h%')",
      "INSERT INTO S2.COPY WITH W AS (SELECT K FROM S1.K) SELECT K FROM W",
      "CREATE TABLE S2.C2 AS WITH W AS (SELECT V FROM S1.K) SELECT V FROM W",
      "CREATE VIEW S2.PEEK AS WITH W AS (SELECT V FROM S1.K) SELECT V FROM W",
  };
  for (const char* read : reads) {
    SCOPED_TRACE(read);
    const std::string refused = RunError(*other_, read);
    EXPECT_NE(refused.find(kNoPrivilegeCode), std::string::npos) << refused;
    EXPECT_NE(refused.find("S1.K"), std::string::npos) << refused;
  }
  EXPECT_EQ(Rows("S2.COPY", other_.get()), 0);

  // Granted UPDATE alone, a user writes and learns nothing of the values.
  testing_odbc::RunDdl(*owner_, "GRANT UPDATE ON TABLE S1.K TO OTHER");
  EXPECT_NE(RunError(*other_, "UPDATE S1.K SET K = K WHERE V LIKE 'h%'").find("S1.K (SELECT)"), std::string::npos);
  EXPECT_NE(RunError(*other_, "UPDATE S1.K SET V = V || 'x'").find("S1.K (SELECT)"), std::string::npos);
  EXPECT_EQ(RunError(*other_, "UPDATE S1.K SET V = 'set'"), "");

  // A view reads as its owner may read now; its owner passes it on only
  // with the grant option on what it reads. A revoke that would leave a
  // view of the grantee's unreadable is refused, or drops it with CASCADE.
  testing_odbc::RunDdl(*owner_, "GRANT SELECT ON TABLE S1.K TO PUBLIC");
  testing_odbc::RunDdl(*owner_, "GRANT SELECT ON TABLE S1.K TO OTHER");
  EXPECT_EQ(RunError(*other_, "CREATE VIEW S2.KV AS SELECT V FROM S1.K"), "");
  EXPECT_EQ(Values(*other_, "SELECT V FROM S2.KV"), std::vector<std::string>{"set"});
  EXPECT_NE(RunError(*other_, "GRANT SELECT ON S2.KV TO THIRD").find("S1.K (SELECT WITH GRANT OPTION)"),
            std::string::npos);
  testing_odbc::RunDdl(*owner_, "REVOKE SELECT ON TABLE S1.K FROM OTHER");
  EXPECT_NE(RunError(*owner_, "REVOKE SELECT ON TABLE S1.K FROM PUBLIC"), "") << "the revoke is the server's to refuse";
  EXPECT_EQ(Values(*other_, "SELECT V FROM S2.KV"), std::vector<std::string>{"set"}) << "PUBLIC's SELECT reads it";
  // Through a role it reads no more once the role is taken back.
  testing_odbc::RunDdl(*admin_, "CREATE ROLE RK");
  testing_odbc::RunDdl(*owner_, "GRANT SELECT ON TABLE S1.K TO ROLE RK");
  testing_odbc::RunDdl(*admin_, "GRANT RK TO OTHER");
  testing_odbc::RunDdl(*owner_, "REVOKE SELECT ON TABLE S1.K FROM PUBLIC");
  testing_odbc::RunDdl(*owner_, "INSERT INTO S1.K VALUES (2, 'later')");
  EXPECT_EQ(Values(*other_, "SELECT V FROM S2.KV ORDER BY V"), (std::vector<std::string>{"later", "set"}));
  // Taking the role back obeys the rule of a privilege's revoke.
  EXPECT_NE(RunError(*admin_, "REVOKE RK FROM OTHER").find("S2.KV"), std::string::npos);
  EXPECT_EQ(Values(*other_, "SELECT V FROM S2.KV ORDER BY V"), (std::vector<std::string>{"later", "set"}));

  testing_odbc::RunDdl(*owner_, "GRANT SELECT ON TABLE S1.K TO OTHER WITH GRANT OPTION");
  EXPECT_EQ(RunError(*admin_, "REVOKE RK FROM OTHER"), "");
  EXPECT_EQ(RunError(*other_, "GRANT SELECT ON S2.KV TO THIRD"), "");
  EXPECT_EQ(Values(*third_, "SELECT V FROM S2.KV ORDER BY V"), (std::vector<std::string>{"later", "set"}));
  EXPECT_NE(RunError(*third_, "SELECT V FROM S1.K").find(kNoPrivilegeCode), std::string::npos);
  EXPECT_NE(RunError(*owner_, "REVOKE SELECT ON TABLE S1.K FROM OTHER").find("S2.KV"), std::string::npos);
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S2' AND TABLE_NAME = 'KV'"), 1);
  EXPECT_EQ(RunError(*owner_, "REVOKE SELECT ON TABLE S1.K FROM OTHER CASCADE"), "");
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S2' AND TABLE_NAME = 'KV'"), 0);
  EXPECT_NE(RunError(*third_, "SELECT V FROM S2.KV"), "");
}

// One-part names are the user's own schema's in every statement kind; a
// user holding nothing on another's objects changes none of them, nor
// anyone's grants on them.
TEST_F(ThreeUsersTest, StatementsOfAUserWithoutGrantsActInItsOwnSchemaOnly) {
  testing_odbc::RunDdl(*other_, "CREATE SCHEMA OTHER");
  testing_odbc::RunDdl(*other_, "CREATE TABLE OTHER.T (C INTEGER)");
  struct Case {
    const char* statement;
    bool runs;  // in the user's own schema
  };
  const Case cases[] = {
      {"GRANT ALL ON K TO PUBLIC", false},
      {"GRANT SELECT ON TABLE PUB TO OTHER", false},
      {"GRANT SELECT ON T TO PUBLIC", true},
      {"REVOKE SELECT ON PUB FROM THIRD", false},
      {"REVOKE SELECT ON S1.PUB FROM THIRD", false},
      {"DROP SEQUENCE SQ", false},
      {"DROP SEQUENCE S1.SQ", false},
      {"DROP TRIGGER TR", false},
      {"DROP TRIGGER S1.TR", false},
      {"DROP PROCEDURE PR", false},
      {"DROP PROCEDURE S1.PR", false},
      {"DROP INDEX T.IX", false},
      {"DROP INDEX S1.T.IX", false},
      {"DROP TABLE PUB", false},
      {"DROP DSO T", false},
      {"DROP DSO S1.T", false},
      {"DROP DSO IX", false},
      {"CREATE DSO D1 FROM S1.K TYPE SEQUENTIAL(PAGESIZE(4))", false},
      {"CREATE INDEX S1.K.IY KEY(V)", false},
      {"CALL PR()", false},
      {"DROP TABLE T", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const std::string failure = RunError(*other_, c.statement);
    if (c.runs)
      EXPECT_EQ(failure, "");
    else
      EXPECT_NE(failure, "");
  }
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_PRIVILEGES P JOIN RDBII_SYSTEM.RDBII_TABLE O ON O.TABLE_CODE = P.TABLE_CODE "
                 "WHERE O.SCHEMA_NAME = 'S1' AND P.GRANTOR <> P.GRANTEE"),
            2)
      << "PUB's SELECT for the administrator and THIRD, no other";
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_SEQUENCE WHERE SCHEMA_NAME = 'S1'"), 1);
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_TRIGGER WHERE TRIG_SCHEMA_NAME = 'S1'"), 1);
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_PROC WHERE SCHEMA_NAME = 'S1'"), 1);
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S1'"), 4);
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_INDEX I JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = I.TABLE_CODE "
                 "WHERE T.SCHEMA_NAME = 'S1'"),
            1);
  EXPECT_EQ(Rows("RDBII_SYSTEM.STANDIN_DSO"), 0);
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'OTHER'"), 0) << "its own T dropped";
  EXPECT_EQ(Values(*third_, "SELECT C FROM S1.PUB"), std::vector<std::string>{});
}

// A sequence, a schema named after a user, a foreign key and a connected
// user's account are each the server's to guard.
TEST_F(ThreeUsersTest, SequencesSchemasForeignKeysAndConnectedUsersAreGuarded) {
  platform::SqlSession* const asAdmin = admin_.get();
  platform::SqlSession* const asOwner = owner_.get();
  platform::SqlSession* const asOther = other_.get();
  RunSteps({
      {asOther, "INSERT INTO S2.MINE VALUES (S1.SQ.NEXTVAL)", "S1.SQ (SELECT)"},
      {asOther, "SELECT S1.SQ.NEXTVAL FROM S2.MINE", "S1.SQ (SELECT)"},
      {asOwner, "INSERT INTO S1.D VALUES (S1.SQ.NEXTVAL)", nullptr},
      {asOther, "CREATE TABLE S2.N (C INTEGER DEFAULT (S1.SQ.NEXTVAL))", "S1.SQ (SELECT)"},
      {asOwner, "GRANT SELECT ON SEQUENCE S1.SQ TO OTHER", nullptr},
      {asOther, "INSERT INTO S2.MINE VALUES (S1.SQ.NEXTVAL)", nullptr},
      {asOther, "CREATE SCHEMA OWNER", "OWNER"},
      {asAdmin, "CREATE SCHEMA THIRD", "THIRD"},
      {asOther, "CREATE SCHEMA OTHER", nullptr},
      {asOther, "CREATE TABLE S2.F (K INTEGER REFERENCES S1.K (K))", "S1.K (SELECT)"},
      {asOther, "ALTER TABLE S2.MINE ADD CONSTRAINT FK FOREIGN KEY (C) REFERENCES S1.K (K)", "S1.K (SELECT)"},
      {asOwner, "GRANT SELECT ON TABLE S1.K TO OTHER", nullptr},
      {asOther, "CREATE TABLE S2.F (K INTEGER REFERENCES S1.K (K))", nullptr},
      {asAdmin, "DROP USER THIRD", "THIRD"},
  });
  EXPECT_EQ(Values(*owner_, "SELECT C FROM S1.D"), std::vector<std::string>{"1"});
  EXPECT_EQ(Values(*other_, "SELECT C FROM S2.MINE"), std::vector<std::string>{"2"});
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_SCHEMA WHERE SCHEMA_NAME IN ('OWNER', 'THIRD')"), 0);
  third_.reset();
  EXPECT_EQ(RunError(*admin_, "DROP USER THIRD"), "") << "once its session has ended";
}

// A user logged on by another program is dropped only once that program's
// session has ended.
TEST_F(ThreeUsersTest, AUserLoggedOnInAnotherProgramIsDroppedOnlyOnceItsSessionEnds) {
  testing_odbc::RunDdl(*admin_, "CREATE USER FOURTH WITH DBMS PASSWORD 'pw4' FOR USER");
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    auto fourth = symfoware::OpenStandinSession("ORVTEST", "FOURTH", "pw4");
    if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(1);
    fourth.reset();
    ::_exit(steps.TellParent() ? 0 : 2);
  }
  ASSERT_TRUE(steps.AwaitChild());
  const std::string refused = RunError(*admin_, "DROP USER FOURTH");
  EXPECT_NE(refused.find("FOURTH"), std::string::npos) << refused;
  steps.TellChild();
  EXPECT_TRUE(steps.AwaitChild());
  EXPECT_TRUE(TChildSteps::EndedWell(child));
  EXPECT_EQ(RunError(*admin_, "DROP USER FOURTH"), "");
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_USER WHERE USER_NAME = 'FOURTH'"), 0);
}

// A view answers every form of query its reader's rights allow, whichever
// columns are read of it and of what it reads (none, or the key alone); a
// view over another schema's view is made by whoever may read it.
TEST_F(ThreeUsersTest, AGrantedViewAnswersEveryQueryForm) {
  for (const char* sql : {"CREATE VIEW S1.KV AS SELECT K, V FROM S1.K", "GRANT SELECT ON S1.KV TO THIRD",
                          "GRANT SELECT ON TABLE S1.K TO OTHER WITH GRANT OPTION"})
    testing_odbc::RunDdl(*owner_, sql);
  for (const char* sql : {"INSERT INTO S2.MINE VALUES (5)", "CREATE VIEW S2.OV AS SELECT C FROM S2.MINE",
                          "CREATE VIEW S2.XV AS SELECT K, V FROM S1.K", "GRANT SELECT ON S2.XV TO THIRD"})
    testing_odbc::RunDdl(*other_, sql);
  const char* const forms[] = {
      "SELECT COUNT(*) FROM %V",
      "SELECT 1 FROM %V",
      "SELECT %K FROM %V",
      "SELECT COUNT(*) FROM %V WHERE EXISTS (SELECT 1 FROM %V)",
      "SELECT COUNT(*) FROM %V A CROSS JOIN %V B",
  };
  struct Case {
    platform::SqlSession* reader;
    const char* view;
    const char* key;
    const char* answer;  // the first value, or what the refusal names
  };
  const Case cases[] = {
      {third_.get(), "S1.KV", "K", nullptr},
      {other_.get(), "S2.OV", "C", nullptr},
      {third_.get(), "S2.XV", "K", nullptr},
      {other_.get(), "S1.KV", "K", "S1.KV (SELECT)"},
      {third_.get(), "S2.OV", "C", "S2.OV (SELECT)"},
  };
  for (const Case& c : cases)
    for (const char* form : forms) {
      std::string sql = form;
      for (const auto& [mark, name] : {std::pair{"%V", c.view}, std::pair{"%K", c.key}})
        for (size_t at = sql.find(mark); at != std::string::npos; at = sql.find(mark))
          sql.replace(at, std::strlen(mark), name);
      SCOPED_TRACE(sql);
      const std::vector<std::string> values = Values(*c.reader, sql);
      ASSERT_FALSE(values.empty());
      if (!c.answer) {
        EXPECT_EQ(values.front().find(kNoPrivilegeCode), std::string::npos) << values.front();
        EXPECT_NE(values.front(), "0");
      } else {
        EXPECT_NE(values.front().find(std::string(kNoPrivilegeCode) + " 権限がありません: " + c.answer),
                  std::string::npos)
            << values.front();
      }
    }
  RunSteps({
      {third_.get(), "SELECT COUNT(*) FROM S1.K", "S1.K (SELECT)"},
      {third_.get(), "SELECT COUNT(*) FROM S1.KV, S1.K", "S1.K (SELECT)"},
      {third_.get(), "CREATE SCHEMA S3", nullptr},
      {third_.get(), "CREATE VIEW S3.ZV AS SELECT K FROM S2.XV", nullptr},
      {third_.get(), "CREATE VIEW S3.NO AS SELECT C FROM S2.OV", "S2.OV (SELECT)"},
      {third_.get(), "CREATE TABLE S3.ZT AS SELECT K FROM S2.XV", nullptr},
  });
  EXPECT_EQ(Values(*third_, "SELECT COUNT(*) FROM S3.ZV"), std::vector<std::string>{"1"});
  EXPECT_EQ(Values(*third_, "SELECT K FROM S3.ZT"), std::vector<std::string>{"1"});
}

// Taking back a role whose SELECT a view of its grantee's reads by is
// refused, or drops the view with CASCADE, as a privilege's revoke.
TEST_F(ThreeUsersTest, ARoleRevokeKeepsTheViewsItsGranteeMadeReadable) {
  testing_odbc::RunDdl(*admin_, "CREATE ROLE RV");
  testing_odbc::RunDdl(*owner_, "GRANT SELECT ON TABLE S1.D TO ROLE RV");
  testing_odbc::RunDdl(*admin_, "GRANT RV TO OTHER");
  testing_odbc::RunDdl(*other_, "CREATE VIEW S2.DV AS SELECT C FROM S1.D");
  RunSteps({{admin_.get(), "REVOKE RV FROM OTHER", "S2.DV"}}, "JYP9085E");
  EXPECT_EQ(Values(*other_, "SELECT COUNT(*) FROM S2.DV"), std::vector<std::string>{"0"});
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_ROLE_GRANT WHERE GRANTEE = 'OTHER'"), 1);
  EXPECT_EQ(RunError(*admin_, "REVOKE RV FROM OTHER CASCADE"), "");
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S2' AND TABLE_NAME = 'DV'"), 0);
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_ROLE_GRANT WHERE GRANTEE = 'OTHER'"), 0);
}

// DROP ROLE obeys a revoke's rule for the views its SELECT let the role's
// grantees make: refused while one would become unreadable, CASCADE drops
// it; a view its owner reads by a grant of its own stays either way.
TEST_F(ThreeUsersTest, ADroppedRoleKeepsTheViewsItsGranteesMadeReadable) {
  for (const char* sql : {"CREATE ROLE RV", "CREATE ROLE RW", "GRANT RV TO OTHER", "GRANT RW TO THIRD"})
    testing_odbc::RunDdl(*admin_, sql);
  for (const char* sql : {"GRANT SELECT ON TABLE S1.D TO ROLE RV", "GRANT SELECT ON TABLE S1.D TO ROLE RW",
                          "GRANT SELECT ON TABLE S1.D TO THIRD", "CREATE SCHEMA S3"})
    testing_odbc::RunDdl(*(std::string(sql).find("SCHEMA") == std::string::npos ? owner_ : third_), sql);
  testing_odbc::RunDdl(*other_, "CREATE VIEW S2.DV AS SELECT C FROM S1.D");
  testing_odbc::RunDdl(*third_, "CREATE VIEW S3.TV AS SELECT C FROM S1.D");
  struct Case {
    const char* drop;
    const char* refusal;  // nullptr: dropped
    long long roles, otherViews, thirdViews;
  };
  const Case cases[] = {
      {"DROP ROLE RV", "S2.DV", 2, 1, 1},
      {"DROP ROLE RV RESTRICT", "S2.DV", 2, 1, 1},
      {"DROP ROLE RW", nullptr, 1, 1, 1},
      {"DROP ROLE RV CASCADE", nullptr, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop);
    RunSteps({{admin_.get(), c.drop, c.refusal}}, "JYP9085E");
    EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_ROLE WHERE ROLE_NAME IN ('RV', 'RW')", admin_.get()), c.roles);
    EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S2' AND TABLE_NAME = 'DV'", admin_.get()),
              c.otherViews);
    EXPECT_EQ(Values(*third_, "SELECT COUNT(*) FROM S3.TV"), std::vector<std::string>{"0"});
    if (c.otherViews) {
      EXPECT_EQ(Values(*other_, "SELECT COUNT(*) FROM S2.DV"), std::vector<std::string>{"0"});
    }
  }
}

// DROP USER ... CASCADE revokes what the user granted as REVOKE ... CASCADE
// does: what its grantees passed on goes too, with the views it let them
// make; a grant the owner made to the same grantee stays.
TEST_F(ThreeUsersTest, ADroppedUsersGrantsGoWithWhatItsGranteesPassedOn) {
  testing_odbc::RunDdl(*admin_, "CREATE USER FOURTH WITH DBMS PASSWORD 'pw4' FOR USER");
  auto fourth = symfoware::OpenStandinSession("ORVTEST", "FOURTH", "pw4");
  testing_odbc::RunDdl(*admin_, "CREATE ROLE RP");
  for (const char* sql : {"GRANT SELECT ON TABLE S1.D TO FOURTH WITH GRANT OPTION",
                          "GRANT SELECT ON TABLE S1.K TO FOURTH WITH GRANT OPTION",
                          "GRANT SELECT ON TABLE S1.K TO THIRD"})
    testing_odbc::RunDdl(*owner_, sql);
  for (const char* sql : {"GRANT SELECT ON TABLE S1.D TO OTHER WITH GRANT OPTION", "GRANT SELECT ON TABLE S1.K TO THIRD",
                          "GRANT SELECT ON TABLE S1.D TO ROLE RP"})
    testing_odbc::RunDdl(*fourth, sql);
  testing_odbc::RunDdl(*other_, "GRANT SELECT ON TABLE S1.D TO THIRD");
  testing_odbc::RunDdl(*other_, "CREATE VIEW S2.DV AS SELECT C FROM S1.D");
  fourth.reset();
  RunSteps({{admin_.get(), "DROP USER FOURTH", "FOURTH"}}, "JYP9087E");
  EXPECT_EQ(RunError(*admin_, "DROP USER FOURTH CASCADE"), "");
  struct Case {
    const char* rows;
    long long count;
  };
  const Case after[] = {
      {"RDBII_SYSTEM.RDBII_PRIVILEGES P JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = P.TABLE_CODE WHERE "
       "T.TABLE_NAME = 'D' AND P.GRANTEE IN ('OTHER', 'THIRD', 'FOURTH')", 0},
      {"RDBII_SYSTEM.RDBII_ROLE_PRIV P JOIN RDBII_SYSTEM.RDBII_ROLE R ON R.ROLE_CODE = P.ROLE_CODE WHERE "
       "R.ROLE_NAME = 'RP'", 0},
      {"RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S2' AND TABLE_NAME = 'DV'", 0},
      {"RDBII_SYSTEM.RDBII_PRIVILEGES P JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = P.TABLE_CODE WHERE "
       "T.TABLE_NAME = 'K' AND P.GRANTEE = 'THIRD'", 1},
  };
  for (const Case& c : after) EXPECT_EQ(Rows(c.rows, admin_.get()), c.count) << c.rows;
  EXPECT_NE(RunError(*third_, "SELECT COUNT(*) FROM S1.D"), "");
  EXPECT_EQ(Values(*third_, "SELECT COUNT(*) FROM S1.K"), std::vector<std::string>{"1"});
}

// A user who owns a schema, or granted anything, is dropped only with
// CASCADE, which takes all of it along: a later user of the name inherits
// nothing.
TEST_F(ThreeUsersTest, AnOwnerIsDroppedWithWhatItOwnsAndNoLaterUserOfItsNameInheritsIt) {
  owner_.reset();
  RunSteps({{admin_.get(), "DROP USER OWNER", "OWNER"}}, "JYP9087E");
  EXPECT_EQ(Rows("RDBII_SYSTEM.RDBII_USER WHERE USER_NAME = 'OWNER'", admin_.get()), 1);
  EXPECT_EQ(Values(*third_, "SELECT COUNT(*) FROM S1.PUB"), std::vector<std::string>{"0"});
  EXPECT_EQ(RunError(*admin_, "DROP USER OWNER CASCADE"), "");
  struct Case {
    const char* rows;
    long long count;
  };
  const Case after[] = {
      {"RDBII_SYSTEM.RDBII_USER WHERE USER_NAME = 'OWNER'", 0},
      {"RDBII_SYSTEM.RDBII_SCHEMA WHERE SCHEMA_NAME = 'S1' OR SCHEMA_OWNER = 'OWNER'", 0},
      {"RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S1'", 0},
      {"RDBII_SYSTEM.RDBII_PRIVILEGES WHERE GRANTOR = 'OWNER' OR GRANTEE = 'OWNER'", 0},
      {"RDBII_SYSTEM.RDBII_SCHEMA WHERE SCHEMA_NAME = 'S2'", 1},
  };
  for (const Case& c : after) EXPECT_EQ(Rows(c.rows, admin_.get()), c.count) << c.rows;
  EXPECT_NE(RunError(*third_, "SELECT COUNT(*) FROM S1.PUB"), "");
  testing_odbc::RunDdl(*admin_, "CREATE USER OWNER WITH DBMS PASSWORD 'pw9' FOR USER");
  auto heir = symfoware::OpenStandinSession("ORVTEST", "OWNER", "pw9");
  for (const char* sql : {"SELECT COUNT(*) FROM S1.T", "INSERT INTO S1.T VALUES (2)",
                          "REVOKE SELECT ON TABLE S1.PUB FROM THIRD", "DROP TABLE S1.D"})
    EXPECT_NE(RunError(*heir, sql), "") << sql;
  EXPECT_EQ(RunError(*heir, "CREATE SCHEMA S1"), "") << "the name is free";
  EXPECT_EQ(Rows("S1.T", heir.get()), -1);
}

// SQLite's pragma functions and other virtual tables of its own answer no
// user, of another's schema or its own, as its PRAGMA answers none.
TEST_F(ThreeUsersTest, SqlitesPragmaFunctionsAnswerNoUser) {
  const char* const reads[] = {
      "SELECT name FROM pragma_table_info('K', 'S1')",
      "SELECT * FROM pragma_index_list('T', 'S1')",
      "SELECT file FROM pragma_database_list",
      "SELECT COUNT(*) FROM pragma_table_info('MINE', 'S2')",
      "SELECT name FROM S2.MINE, pragma_table_info('K', 'S1')",
      "SELECT C FROM S2.MINE WHERE EXISTS (SELECT 1 FROM pragma_database_list)",
      "SELECT * FROM PRAGMA_TABLE_LIST",
      "SELECT * FROM dbstat",
      "SELECT name FROM main.pragma_table_info('K', 'S1')",
      "SELECT name FROM \"pragma_table_info\"('K', 'S1')",
      "SELECT name FROM main.\"pragma_table_info\"('K', 'S1')",
      "PRAGMA table_info(K)",
      "PRAGMA S1.table_info(K)",
  };
  // Its own schema named after it, where a one-part name is looked for.
  testing_odbc::RunDdl(*other_, "CREATE SCHEMA OTHER");
  for (platform::SqlSession* user : {other_.get(), third_.get(), admin_.get()})
    for (const char* read : reads) {
      SCOPED_TRACE(read);
      std::vector<std::string> values;
      try {
        values = Values(*user, read);
      } catch (const platform::SqlError& e) {
        values = {e.what()};
      }
      ASSERT_EQ(values.size(), 1u);
      EXPECT_NE(values.front().find("[Symfoware Stand-in] JYP"), std::string::npos) << values.front();
    }
  // A user's table of such a name is read as any other.
  testing_odbc::RunDdl(*other_, "CREATE TABLE S2.PRAGMA_TABLE_INFO (C INTEGER)");
  testing_odbc::RunDdl(*other_, "INSERT INTO S2.PRAGMA_TABLE_INFO VALUES (4)");
  testing_odbc::RunDdl(*other_, "GRANT SELECT ON S2.PRAGMA_TABLE_INFO TO THIRD");
  for (const char* read : {"SELECT C FROM S2.PRAGMA_TABLE_INFO", "SELECT COUNT(*) + 3 FROM S2.PRAGMA_TABLE_INFO"})
    EXPECT_EQ(Values(*third_, read), std::vector<std::string>{"4"}) << read;
}

}  // namespace
