// A data source's folder is its owner's alone: one an earlier stand-in
// left readable to every account, with passwords stored as typed, is made
// private and its passwords hashed at the first logon; the set-up builds
// no data source in a folder that is a link or another account's.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/catalogue/passwords.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/standin.h"
#include "tests/common/child_steps.h"

namespace {

constexpr mode_t kAccessBits = S_IRWXU | S_IRWXG | S_IRWXO;
constexpr mode_t kOldFolderMode = 0755;
constexpr mode_t kOldFileMode = 0644;
// An account the tests run beside (nobody).
constexpr uid_t kOtherAccount = 65534;

// The password rows as any reader of the catalogue file sees them, past
// the stand-in; `change` is run on the file first.
std::vector<std::string> PasswordRows(const std::string& catalogue, const std::string& change = {}) {
  symfoware::SqliteFile file(catalogue);
  if (!change.empty()) symfoware::Run(file.Database(), change);
  QSqlQuery rows = symfoware::Run(file.Database(), "SELECT PASSWORD FROM STANDIN_PASSWORD ORDER BY USER_NAME");
  std::vector<std::string> stored;
  while (rows.next()) stored.push_back(rows.value(0).toString().toStdString());
  return stored;
}

// The folder and what is in it, one level down, each with its mode.
std::vector<std::pair<std::string, mode_t>> Modes(const std::string& folder) {
  std::vector<std::pair<std::string, mode_t>> modes;
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) modes.emplace_back(folder, info.st_mode & kAccessBits);
  for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    const std::string path = folder + "/" + name.toStdString();
    if (::lstat(path.c_str(), &info) == 0) modes.emplace_back(path, info.st_mode & kAccessBits);
  }
  return modes;
}

// An old data source: ADMIN, U1 and U2 with passwords as typed, a schema
// with a row, everything readable to all; then one logon of U1.
TEST(DataSourceFolder, AnOldDataSourceIsPrivateAndItsPasswordsHashedAfterOneLogon) {
  testing_odbc::OdbcFixture odbc;
  odbc.CreateStandin("ADMIN", "secret");
  const std::string folder = odbc.Path("ORVTEST");
  {
    auto admin = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    for (const char* sql : {"CREATE USER U1 WITH DBMS PASSWORD 'pw1' FOR USER",
                            "CREATE USER U2 WITH DBMS PASSWORD 'pw2' FOR USER", "CREATE SCHEMA S1",
                            "CREATE TABLE S1.T (C INTEGER)", "INSERT INTO S1.T VALUES (1)"})
      testing_odbc::RunDdl(*admin, sql);
  }
  const std::string catalogue = symfoware::SchemaFilePath(folder, symfoware::kCatalogueSchema);
  PasswordRows(catalogue,
                  "UPDATE STANDIN_PASSWORD SET PASSWORD = CASE USER_NAME WHEN 'ADMIN' THEN 'secret' "
                  "WHEN 'U1' THEN 'pw1' ELSE 'pw2' END");
  for (const auto& [path, mode] : Modes(folder)) {
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    ::chmod(path.c_str(), S_ISDIR(info.st_mode) ? kOldFolderMode : kOldFileMode);
  }
  ASSERT_EQ(PasswordRows(catalogue), (std::vector<std::string>{"secret", "pw1", "pw2"}));

  auto u1 = symfoware::OpenStandinSession("ORVTEST", "U1", "pw1");
  for (const auto& [path, mode] : Modes(folder)) {
    SCOPED_TRACE(path);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(mode, S_ISDIR(info.st_mode) ? 0700u : 0600u);
  }
  for (const std::string& stored : PasswordRows(catalogue))
    EXPECT_TRUE(stored.starts_with(symfoware::kPasswordHashMark)) << stored;
  // Every user still logs on with the password it had, and no other.
  for (const auto& [user, password] : {std::pair{"ADMIN", "secret"}, std::pair{"U2", "pw2"}}) {
    EXPECT_NO_THROW(symfoware::OpenStandinSession("ORVTEST", user, password)) << user;
    EXPECT_THROW(symfoware::OpenStandinSession("ORVTEST", user, "pw1"), platform::SqlError) << user;
  }
  // Another account reads nothing of it.
  if (::geteuid() != 0) GTEST_SKIP() << "another account needs the administrator to be tried";
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kOtherAccount) != 0 || ::setuid(kOtherAccount) != 0) ::_exit(2);
    for (const std::string& file : {catalogue, symfoware::SchemaFilePath(folder, "S1")})
      if (const int fd = ::open(file.c_str(), O_RDONLY); fd >= 0) ::_exit(1);
    ::_exit(::opendir(folder.c_str()) == nullptr ? 0 : 1);
  }
  EXPECT_TRUE(TChildSteps::EndedWell(child)) << "another account read the data source";
}

// The set-up refuses a folder that is a link or another account's, and
// writes nothing into it.
TEST(DataSourceFolder, TheSetupRefusesALinkOrAnotherAccountsFolder) {
  QTemporaryDir dir;
  const QString script = dir.filePath("one.sql");
  {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CREATE SCHEMA S1;\n");
  }
  const QString real = dir.filePath("REAL");
  ASSERT_TRUE(QDir().mkpath(real));
  ASSERT_TRUE(QFile::link(real, dir.filePath("LINK")));
  struct Case {
    const char* what;
    const char* folder;
    const char* refusal;
  };
  std::vector<Case> cases{{"a link", "LINK", "JYP9097E フォルダにリンクは指定できません: "}};
  if (::geteuid() == 0) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath("OTHER")));
    ASSERT_EQ(::chown(dir.filePath("OTHER").toUtf8().constData(), kOtherAccount, kOtherAccount), 0);
    cases.push_back({"another account's", "OTHER", "JYP9096E フォルダは他のアカウントのものです: "});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QProcess setup;
    setup.start(QStringLiteral(TEST_BINARY_DIR "/standin/symfoware/symfoware-setup"),
                {dir.filePath("odbc"), "ONE", dir.filePath(c.folder), script, "ADMIN/secret"});
    ASSERT_TRUE(setup.waitForFinished(30000));
    EXPECT_EQ(setup.exitCode(), 1);
    const std::string text = setup.readAllStandardError().toStdString();
    EXPECT_NE(text.find(c.refusal), std::string::npos) << text;
    EXPECT_TRUE(QDir(dir.filePath(c.folder)).isEmpty()) << "something was written";
  }
}

}  // namespace
