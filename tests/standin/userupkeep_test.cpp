// User statements as the stand-in keeps them: the catalogue rows of a user,
// its parameters, its lock and password at logon, and what the server
// refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/session/standin.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

using testing_odbc::DirectQuery;

// Rewrites the statement, then hands it to the session's interceptor; a statement the interceptor
// does not take throws logic_error, so a test cannot pass by having its statement silently fall
// through to ordinary execution.
void Catalogue(platform::SqlSession& session, const std::string& sql) {
  if (!session.Intercept(session.Rewrite(sql))) throw std::logic_error("not a catalogue statement: " + sql);
}

// Returns the SqlError message, or an empty string when the statement succeeds; the logic_error
// from Catalogue is not caught and still fails the test.
std::string CatalogueErrorOf(platform::SqlSession& session, const std::string& sql) {
  try {
    Catalogue(session, sql);
  } catch (const platform::SqlError& e) {
    return e.what();
  }
  return "";
}

// Opens and at once discards a separate session as the given user, so an empty result means the
// logon was accepted.
std::string LogonError(const std::string& user, const std::string& password) {
  try {
    symfoware::OpenStandinSession("ORVTEST", user, password);
  } catch (const platform::SqlError& e) {
    return e.what();
  }
  return "";
}

class UserUpkeepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    odbc_.CreateStandin("ADMIN", "secret");
    session_ = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  }
  // The name is pasted into the SQL unquoted, so callers pass only names without apostrophes.
  Rows User(const std::string& name) {
    return DirectQuery(*session_, "SELECT IDENT, USER_KIND, PASSWORD_STATUS FROM RDBII_SYSTEM.RDBII_USER WHERE USER_NAME = '" +
                                name + "'");
  }
  // Joins parameters to their owner by USER_CODE and sorts by name, so the expected rows can be
  // listed in a fixed order.
  Rows Parameters(const std::string& name) {
    return DirectQuery(*session_,
                 "SELECT P.PARAMETER_NAME, P.PARAMETER_VALUE FROM RDBII_SYSTEM.RDBII_PARAMETER P, "
                 "RDBII_SYSTEM.RDBII_USER U WHERE P.USER_CODE = U.USER_CODE AND U.USER_NAME = '" +
                     name + "' ORDER BY 1");
  }

  testing_odbc::OdbcFixture odbc_;
  std::unique_ptr<platform::SqlSession> session_;
};

// The doubled quote in 'P''W' stores the password P'W. A later FOR USER list replaces the earlier
// one rather than adding to it, so only MAX_CONNECTION = 7 remains.
TEST_F(UserUpkeepTest, AUserKeepsItsMethodParametersLockAndPassword) {
  Catalogue(*session_, "SET SYSTEM PARAMETER USER_CONTROL=YES");
  Catalogue(*session_, "CREATE USER U1\n  WITH DBMS PASSWORD 'P''W'\n  FOR USER\n  MAX_CONNECTION = 5\n  ,MIN_PASSWORD_SIZE = 2");
  EXPECT_EQ(User("U1"), (Rows{{"DB", "U", "O"}}));
  EXPECT_EQ(Parameters("U1"), (Rows{{"MAX_CONNECTION", "5"}, {"MIN_PASSWORD_SIZE", "2"}}));
  EXPECT_EQ(LogonError("U1", "P'W"), "");

  Catalogue(*session_, "ALTER USER U1\n  WITH DBMS PASSWORD LOCK");
  EXPECT_EQ(User("U1"), (Rows{{"DB", "U", "L"}}));
  EXPECT_EQ(Parameters("U1").size(), 2u) << "without FOR USER the parameters stay";
  EXPECT_NE(LogonError("U1", "P'W").find("JYP5015E"), std::string::npos);

  Catalogue(*session_, "ALTER USER U1\n  WITH DBMS PASSWORD 'NEW'\n  FOR USER\n  MAX_CONNECTION = 7");
  EXPECT_EQ(User("U1"), (Rows{{"DB", "U", "O"}})) << "a new password opens the account";
  EXPECT_EQ(Parameters("U1"), (Rows{{"MAX_CONNECTION", "7"}}));
  EXPECT_NE(LogonError("U1", "P'W").find("JYP5014E"), std::string::npos);
  EXPECT_EQ(LogonError("U1", "NEW"), "");

  Catalogue(*session_, "ALTER USER U1 WITH OS FOR USER");
  EXPECT_EQ(User("U1"), (Rows{{"OS", "U", "O"}}));
  EXPECT_NE(LogonError("U1", "NEW").find("JYP5014E"), std::string::npos) << "an OS user has no password here";
}

// Builds one row in each of the parameter, role-grant and privilege tables for U1, so their summed
// count of zero shows that the drop removed all three.
TEST_F(UserUpkeepTest, ADroppedUserTakesItsGrantsAlong) {
  Catalogue(*session_, "CREATE USER U1 WITH DBMS PASSWORD 'PW' FOR USER MAX_CONNECTION = 1");
  Catalogue(*session_, "CREATE ROLE R1");
  Catalogue(*session_, "GRANT R1 TO U1");
  // The privilege row is written straight into the catalogue rather than through a statement.
  testing_odbc::WriteCatalogue(*session_, "INSERT INTO RDBII_SYSTEM.RDBII_PRIVILEGES VALUES ('ADMIN', 'U1', 1, 2, 3, 'TV', 'SELECT', 'NO')");
  Catalogue(*session_, "DROP USER U1");
  EXPECT_TRUE(User("U1").empty());
  EXPECT_EQ(DirectQuery(*session_,
                  "SELECT (SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_PARAMETER) + (SELECT COUNT(*) FROM "
                  "RDBII_SYSTEM.RDBII_ROLE_GRANT) + (SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE "
                  "GRANTEE = 'U1')"),
            (Rows{{"0"}}));
  EXPECT_NE(LogonError("U1", "PW").find("JYP5014E"), std::string::npos);
}

// The snapshot is taken after U1 exists, so it shows that no refused statement altered U1's row or
// added a row.
TEST_F(UserUpkeepTest, RefusedUserStatementsChangeNothing) {
  Catalogue(*session_, "CREATE USER U1 WITH DBMS PASSWORD 'PW' FOR USER");
  // Each entry pairs a statement with the message code its error must contain: a duplicate name,
  // an unknown user, a quoted lower-case name or an unknown parameter.
  const char* const refused[][2] = {
      {"CREATE USER U1 WITH OS FOR USER", "JYP9041E"},
      {"CREATE USER \"u2\" WITH DBMS PASSWORD LOCK", "JYP9043E"},
      {"ALTER USER U9 WITH DBMS PASSWORD LOCK", "JYP9042E"},
      {"DROP USER U9", "JYP9042E"},
      {"ALTER USER U1 WITH DBMS PASSWORD 'X' FOR USER MAX_SOMETHING = 1", "JYP9043E"},
      // Comments between the words are skipped as a server skips them.
      {"DROP /* who */ USER U9", "JYP9042E"},
      {"ALTER USER U1 WITH DBMS PASSWORD 'X' FOR USER -- limits\n MAX_SOMETHING=1", "JYP9043E"},
  };
  const Rows before = DirectQuery(*session_, "SELECT USER_NAME, IDENT, PASSWORD_STATUS FROM RDBII_SYSTEM.RDBII_USER");
  for (const auto& c : refused) {
    const std::string error = CatalogueErrorOf(*session_, c[0]);
    EXPECT_NE(error.find(c[1]), std::string::npos) << c[0] << ": " << error;
  }
  EXPECT_EQ(DirectQuery(*session_, "SELECT USER_NAME, IDENT, PASSWORD_STATUS FROM RDBII_SYSTEM.RDBII_USER"), before);
  EXPECT_EQ(LogonError("U1", "PW"), "");
}

// The SQL trace writes a user statement's password as a mark, in files
// that are the user's alone and never reached through a link.
TEST_F(UserUpkeepTest, TheSqlTraceMarksPasswordsInFilesOfTheUsersOwn) {
  // A permissive umask leaves group and other read bits open, so a 0600 file proves the trace
  // writer restricts its mode itself.
  constexpr mode_t kOpenUmask = 022;
  constexpr mode_t kModeBits = 0777;
  const QString folder = QString::fromStdString(odbc_.Path("trace"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const mode_t before = ::umask(kOpenUmask);
  // Restores the process umask even when an ASSERT returns early.
  const auto restore = qScopeGuard([before] { ::umask(before); });
  auto traced = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  const char* const statements[] = {
      "CREATE USER U1 WITH DBMS PASSWORD 'Sec''ret1' FOR USER",
      "ALTER USER U1\n  WITH DBMS PASSWORD /* new */ 'Secret2'\n  FOR USER MAX_CONNECTION = 2",
      "ALTER USER U1 WITH DBMS PASSWORD 'Secret3' FOR USER MAX_SOMETHING = 1",
      "ALTER USER U1 WITH DBMS PASSWORD 'Secret4",
  };
  // Only three marks are expected for four statements: the last one's quote never closes, yet
  // Secret4 must still not appear.
  for (const char* sql : statements) testing_odbc::RunFailure(*traced, sql);
  // Ending the session before the folder is read means its trace output is complete when checked.
  traced.reset();
  // QDir::System also lists links and special files, so the count of one would include any stray
  // entry.
  const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::System);
  ASSERT_EQ(files.size(), 1);
  struct stat info {};
  // lstat examines the entry itself and does not follow a link.
  ASSERT_EQ(::lstat(files.front().filePath().toLocal8Bit().constData(), &info), 0);
  EXPECT_EQ(info.st_mode & kModeBits, 0600u);
  QFile read(files.front().filePath());
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  const QString written = QString::fromUtf8(read.readAll());
  // Checking just "Sec" catches any piece of the first password, whichever side of its doubled
  // quote was kept.
  for (const char* password : {"Sec", "Secret2", "Secret3", "Secret4"})
    EXPECT_FALSE(written.contains(QLatin1String(password))) << password;
  EXPECT_EQ(written.count(QLatin1String("PASSWORD '********'")), 3) << written.toStdString();
  // The statement text around the password must survive the masking.
  EXPECT_TRUE(written.contains(QLatin1String("MAX_CONNECTION = 2")));

  // A link planted under the name the next session's file takes is not
  // followed.
  const QStringList parts = files.front().completeBaseName().split('_');
  // The file name is taken as pdsql, a middle part and a number; for pdsql_A_4 the link is planted
  // as pdsql_A_5.trc.
  ASSERT_EQ(parts.size(), 3);
  const QString target = QString::fromStdString(odbc_.Path("elsewhere.txt"));
  ASSERT_TRUE(QFile::link(target, QDir(folder).filePath(QString("pdsql_%1_%2.trc").arg(parts[1]).arg(parts[2].toInt() + 1))));
  auto next = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  testing_odbc::RunFailure(*next, statements[0]);
  next.reset();
  // Had the writer followed the link, the target file would now exist.
  EXPECT_FALSE(QFile::exists(target));
}

}  // namespace
