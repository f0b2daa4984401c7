// ALLOCATE grants on database spaces and the SQL drop of a space, as the
// stand-in keeps them.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "odbc_fixture.h"
#include "standin/symfoware/session/standin.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class SpaceUpkeepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    odbc_.CreateStandin("ADMIN", "secret");
    session_ = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    Run("SET SYSTEM PARAMETER USER_CONTROL=YES");
    Run("CREATE USER U1 WITH DBMS PASSWORD 'x'");
    Run("CREATE ROLE R1");
  }
  void Run(const std::string& sql) {
    // Every statement here must be one the session handles itself: a false return from Intercept
    // throws logic_error, so a statement that would pass on to SQLite fails the test instead of
    // being silently skipped.
    if (!session_->Intercept(session_->Rewrite(sql))) throw std::logic_error("not a catalogue statement: " + sql);
  }
  // Returns the SqlError's message, or an empty string when the statement succeeded; a logic_error
  // from Run is not caught and ends the test.
  std::string ErrorOf(const std::string& sql) {
    try {
      Run(sql);
    } catch (const platform::SqlError& e) {
      return e.what();
    }
    return "";
  }
  // Rows come ordered by IS_ROLE, then GRANTEE, so user grants (0) precede role grants (1), and
  // PUBLIC sorts before U1 among users.
  Rows Grants() {
    QSqlQuery q(session_->Database());
    q.exec("SELECT SPACE_NAME, GRANTEE, GRANTOR, IS_GRANTABLE, IS_ROLE FROM RDBII_SYSTEM.STANDIN_DBSPACE_PRIV "
           "ORDER BY IS_ROLE, GRANTEE");
    Rows rows;
    while (q.next()) {
      std::vector<std::string> row;
      for (int i = 0; i < q.record().count(); ++i) row.push_back(q.value(i).toString().toStdString());
      rows.push_back(row);
    }
    return rows;
  }
  testing_odbc::OdbcFixture odbc_;
  std::unique_ptr<platform::SqlSession> session_;
};

TEST_F(SpaceUpkeepTest, GrantsAndRevokesOfAllocate) {
  Run("GRANT ALLOCATE ON DBSPACE DBSPACE1 TO U1 WITH GRANT OPTION");
  Run("GRANT ALLOCATE ON DBSPACE DBSPACE1 TO PUBLIC WITH GRANT OPTION");
  Run("GRANT ALLOCATE ON DBSPACE DBSPACE1 TO ROLE R1");
  // PUBLIC was granted WITH GRANT OPTION yet its IS_GRANTABLE reads NO.
  EXPECT_EQ(Grants(), (Rows{{"DBSPACE1", "PUBLIC", "ADMIN", "NO", "0"},
                            {"DBSPACE1", "U1", "ADMIN", "YES", "0"},
                            {"DBSPACE1", "R1", "ADMIN", "NO", "1"}}))
      << "PUBLIC never holds the grant option";
  Run("REVOKE GRANT OPTION FOR ALLOCATE ON DBSPACE DBSPACE1 FROM U1 CASCADE");
  // Row 1 is U1's by the ordering in Grants, and column 3 is IS_GRANTABLE.
  EXPECT_EQ(Grants()[1][3], "NO");
  Run("REVOKE ALLOCATE ON DBSPACE DBSPACE1 FROM U1 CASCADE");
  Run("REVOKE ALLOCATE ON DBSPACE DBSPACE1 FROM ROLE R1");
  EXPECT_EQ(Grants(), (Rows{{"DBSPACE1", "PUBLIC", "ADMIN", "NO", "0"}}));
}

TEST_F(SpaceUpkeepTest, RefusalsChangeNothing) {
  EXPECT_NE(ErrorOf("GRANT ALLOCATE ON DBSPACE NOSUCH TO U1"), "");
  // U1 exists but NOBODY does not, and the empty table below shows the whole statement is refused,
  // U1 included.
  EXPECT_NE(ErrorOf("GRANT ALLOCATE ON DBSPACE DBSPACE1 TO U1, NOBODY"), "");
  EXPECT_NE(ErrorOf("GRANT ALLOCATE ON DBSPACE DBSPACE1 TO \"u1\""), "") << "a quoted lower-case name is another";
  EXPECT_NE(ErrorOf("GRANT ALLOCATE ON DBSPACE DBSPACE1 TO ROLE NOROLE"), "");
  EXPECT_NE(ErrorOf("REVOKE ALLOCATE ON DBSPACE DBSPACE1 FROM U1 CASCADE"), "") << "not held";
  // None of the five refusals left a row behind.
  EXPECT_TRUE(Grants().empty());
}

TEST_F(SpaceUpkeepTest, DropTakesTheGrantsAlong) {
  Run("GRANT ALLOCATE ON DBSPACE DBSPACE1 TO U1");
  Run("GRANT ALLOCATE ON DBSPACE /* the space */ DBSPACE1 TO ROLE R1 -- and a role\n");
  EXPECT_EQ(Grants().size(), 2u) << "comments between the words are skipped";
  Run("DROP DBSPACE DBSPACE1");
  EXPECT_TRUE(Grants().empty());
  // Once dropped, the space is unknown, so a second drop is refused.
  EXPECT_NE(ErrorOf("DROP DBSPACE DBSPACE1"), "");
}

}  // namespace
