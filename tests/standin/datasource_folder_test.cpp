// A data source's folder is its owner's alone: one an earlier stand-in
// left readable to every account, with passwords stored as typed, is made
// private and its passwords hashed at the first logon; the set-up and the
// logon take no folder that is a link or another account's, unless shared
// with the account's group on purpose, where every member keeps logging
// on; a file system that keeps its own modes locks nobody out.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kept_modes.h"
#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/catalogue/passwords.h"
#include "standin/symfoware/files/folder.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/access/sessions.h"
#include "standin/symfoware/access/tablelock.h"
#include "standin/symfoware/session/standin.h"
#include "tests/common/child_steps.h"

namespace {

constexpr mode_t kAccessBits = S_IRWXU | S_IRWXG | S_IRWXO;
constexpr mode_t kOldFolderMode = 0755;
constexpr mode_t kOldFileMode = 0644;
// An account the tests run beside (nobody).
constexpr uid_t kOtherAccount = 65534;
// Two accounts of one group that share a data source, made up for the test
// by the administrator (no account entry is needed to take them on).
constexpr uid_t kOwnerAccount = 54321;
constexpr uid_t kMemberAccount = 54322;
constexpr gid_t kSharingGroup = 54321;
constexpr mode_t kSharedFolderMode = 02770;
constexpr mode_t kSharedFileMode = 0660;
constexpr mode_t kEveryModeBit = 07777;
// Lets every account reach a folder's entries without listing them.
constexpr mode_t kPassableMode = 0711;
constexpr char kOkMark[] = "OK:";


// What `run` says, run in a child process as account `uid` of group `gid`
// (its failure's text when it throws).
std::string AsAccount(uid_t uid, gid_t gid, const std::function<std::string()>& run) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::string said;
    if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
      said = "no account";
    } else {
      try {
        said = run();
      } catch (const std::exception& e) {
        said = e.what();
      }
    }
    const bool written = ::write(out[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(out[1]);
  std::string said;
  char piece[256];
  for (ssize_t n; (n = ::read(out[0], piece, sizeof piece)) > 0;) said.append(piece, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return said;
}

// In a child process as account `uid` of group `gid`: a logon of ADMIN to
// the folder, `statements` run and the first value of `query` read. What
// came: kOkMark and the value, or the failure's text.
std::string LogonAs(uid_t uid, gid_t gid, const std::string& folder, const std::vector<std::string>& statements,
                    const std::string& query = {}) {
  return AsAccount(uid, gid, [&] {
    auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
    for (const std::string& sql : statements) testing_odbc::RunDdl(*session, sql);
    return kOkMark + (query.empty() ? std::string() : testing_odbc::DirectQuery(*session, query).at(0).at(0));
  });
}

// A data source of ADMIN/secret with S1.T holding one row, in a folder
// every account can reach.
std::string MakeDataSource(QTemporaryDir& dir, const char* name) {
  ::chmod(dir.path().toUtf8().constData(), kPassableMode);
  const std::string folder = dir.filePath(name).toStdString();
  symfoware::CreateDataSourceFolder(folder, name, "ADMIN", "secret");
  auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
  for (const char* sql : {"CREATE SCHEMA S1", "CREATE TABLE S1.T (C INTEGER)", "INSERT INTO S1.T VALUES (1)"})
    testing_odbc::RunDdl(*session, sql);
  return folder;
}

// Gives the folder and everything in it, one level down, to `uid` and
// `gid` with the modes given.
void GiveAway(const std::string& folder, uid_t uid, gid_t gid, mode_t folderMode, mode_t fileMode) {
  ASSERT_EQ(::chown(folder.c_str(), uid, gid), 0);
  ASSERT_EQ(::chmod(folder.c_str(), folderMode), 0);
  for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    const std::string path = folder + "/" + name.toStdString();
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), S_ISDIR(info.st_mode) ? folderMode & ~S_ISGID : fileMode), 0);
  }
}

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

// Hashes stored by earlier stand-ins (of "secret", rounds as each says,
// worked out by another SHA-256 than the stand-in's; the last one a
// set-up program's, salted at random) still admit their password and no
// other; a new hash is salted afresh each time.
TEST(DataSourceFolder, AStoredPasswordHashAdmitsItsPasswordAlone) {
  const char* const kStored[] = {
      "$S256$1$000102030405060708090a0b0c0d0e0f$67557c0d86179c45199f096d85b7aeb2b8b34bf423c403ba517f72bcc5913c4c",
      "$S256$2$000102030405060708090a0b0c0d0e0f$03bdca2d848db8bf3c19a29a23c9e051a69449e0432d72aaab1ad4bbacfbd816",
      "$S256$20000$000102030405060708090a0b0c0d0e0f$3725e6c24322847ecf90c6d23f9ed7a1d93ba8523f407c0360e70cd562255eba",
      "$S256$20000$8372e90c3e320844e6daea7cf04c76df$e3a00b033f0dbe534a3214bde28b818859c060d7e937a15ae6a9f253f90a4d32"};
  const std::string made = symfoware::HashedPassword("secret");
  const std::string again = symfoware::HashedPassword("secret");
  EXPECT_NE(made, again);
  std::vector<std::string> hashes(std::begin(kStored), std::end(kStored));
  hashes.insert(hashes.end(), {made, again});
  for (const std::string& stored : hashes) {
    SCOPED_TRACE(stored);
    EXPECT_TRUE(symfoware::PasswordMatches(stored, "secret"));
    for (const char* other : {"Secret", "secret ", "secre", ""}) EXPECT_FALSE(symfoware::PasswordMatches(stored, other));
  }
}

// Who makes a folder works on in it as its administrator; a logon of
// that administrator then needs the password it was made with.
TEST(DataSourceFolder, TheMakerOfAFolderWorksAsItsAdministrator) {
  QTemporaryDir dir;
  const std::string folder = dir.filePath("MADE").toStdString();
  {
    auto maker = symfoware::CreateStandinFolder(folder, "MADE", "ADMIN", "secret", "",
                                                symfoware::TStatementLocks::Taken);
    testing_odbc::RunDdl(*maker, "CREATE SCHEMA S1");
    testing_odbc::RunDdl(*maker, "CREATE TABLE S1.T (C INTEGER)");
    const testing_odbc::TAnswer owners = testing_odbc::AnswerOf(
        *maker, "SELECT TABLE_OWNER FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S1' AND TABLE_NAME = 'T'");
    EXPECT_EQ(owners.error, "");
    EXPECT_EQ(owners.rows, (std::vector<std::vector<std::string>>{{"ADMIN"}}));
  }
  EXPECT_THROW(symfoware::CreateStandinFolder(folder, "MADE", "ADMIN", "other", "", symfoware::TStatementLocks::Taken),
               platform::SqlError);
  EXPECT_THROW(symfoware::OpenStandinFolder(folder, "ADMIN", "other"), platform::SqlError);
  auto admin = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
  testing_odbc::RunDdl(*admin, "DROP TABLE S1.T");
}

// A catalogue made just now has every table, column and key a logon gives
// an older one: the maker's session takes it as it is.
TEST(DataSourceFolder, AJustMadeCatalogueLacksNothingALogonAdds) {
  QTemporaryDir dir;
  const std::string folder = dir.filePath("MADE").toStdString();
  symfoware::CreateDataSourceFolder(folder, "MADE", "ADMIN", "secret");
  symfoware::SqliteFolder opened(folder);
  const auto version = [&] {
    QSqlQuery q = symfoware::Run(opened.Database(), std::string("PRAGMA ") + symfoware::kCatalogueSchema +
                                                        ".schema_version");
    return q.next() ? q.value(0).toLongLong() : -1;
  };
  const long long made = version();
  symfoware::KeepCatalogueKeys(opened.Database());
  EXPECT_EQ(version(), made);
}

// A new catalogue's own rows (its dictionary, schema, tables, database and
// administrator) take the first object codes, one each, and the counter
// hands out the next one past them.
TEST(DataSourceFolder, ANewCataloguesRowsTakeTheFirstCodesAndTheCounterGoesOnPastThem) {
  QTemporaryDir dir;
  const std::string folder = dir.filePath("MADE").toStdString();
  symfoware::CreateDataSourceFolder(folder, "MADE", "ADMIN", "secret");
  symfoware::SqliteFile file(symfoware::SchemaFilePath(folder, symfoware::kCatalogueSchema));
  QSqlQuery codes = symfoware::Run(
      file.Database(),
      "SELECT COUNT(*), COUNT(DISTINCT C), MIN(C), MAX(C), (SELECT NEXT_CODE FROM STANDIN_COUNTER) FROM ("
      "SELECT DISTINCT DB_CODE C FROM RDBII_TABLE UNION ALL SELECT DISTINCT SCHEMA_CODE FROM RDBII_TABLE "
      "UNION ALL SELECT TABLE_CODE FROM RDBII_TABLE UNION ALL SELECT DB_CODE FROM RDBII_DATABASE "
      "UNION ALL SELECT USER_CODE FROM RDBII_USER)");
  ASSERT_TRUE(codes.next());
  const long long count = codes.value(0).toLongLong();
  EXPECT_EQ(codes.value(1).toLongLong(), count);
  EXPECT_EQ(codes.value(2).toLongLong(), 1);
  EXPECT_EQ(codes.value(3).toLongLong(), count);
  EXPECT_EQ(codes.value(4).toLongLong(), count + 1);
}

// A folder's schema files are its files, or links to one, named with the
// schema files' ending; the catalogue's, journals, folders, broken links
// and other names are none.
TEST(DataSourceFolder, TheSchemaFilesAreTheFilesNamedAsOne) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const std::string suffix = symfoware::kSchemaFileSuffix;
  const std::string other = "S2.txt";
  enum class Kind { File, Folder, Link, BrokenLink };
  const struct {
    std::string name;
    Kind kind;
    bool schema;
  } entries[] = {
      {other, Kind::File, false},
      {"S1" + suffix, Kind::File, true},
      {".HIDDEN" + suffix, Kind::File, true},
      {"LINKED" + suffix, Kind::Link, true},
      {"BROKEN" + suffix, Kind::BrokenLink, false},
      {"DIR" + suffix, Kind::Folder, false},
      {symfoware::kCatalogueSchema + suffix, Kind::File, false},
      {"S1" + suffix + symfoware::kJournalSuffix, Kind::File, false},
      {suffix, Kind::File, false},
  };
  std::vector<std::string> expected;
  for (const auto& e : entries) {
    const std::string path = folder + "/" + e.name;
    switch (e.kind) {
      case Kind::File: {
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
        ASSERT_GE(fd, 0) << path;
        ::close(fd);
        break;
      }
      case Kind::Folder:
        ASSERT_EQ(::mkdir(path.c_str(), S_IRWXU), 0) << path;
        break;
      case Kind::Link:
        ASSERT_EQ(::symlink(other.c_str(), path.c_str()), 0) << path;
        break;
      case Kind::BrokenLink:
        ASSERT_EQ(::symlink("NOWHERE", path.c_str()), 0) << path;
        break;
    }
    if (e.schema) expected.push_back(e.name.substr(0, e.name.size() - suffix.size()));
  }
  std::vector<std::string> found = symfoware::SchemaFilesIn(folder);
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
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

// A folder shared with a group on purpose (2770, files 0660): its owner
// and a member log on in turn, each reading what the other wrote, a schema
// the member made among it; an account outside the group is refused as at
// the set-up. A file a member made the member's alone stops the owner with
// what to change, never for good: the member's next logon opens it to the
// group again.
TEST(DataSourceFolder, AFolderSharedWithAGroupKeepsWorkingForEachMember) {
  if (::geteuid() != 0) GTEST_SKIP() << "accounts of a group need the administrator to be tried";
  QTemporaryDir dir;
  const std::string folder = MakeDataSource(dir, "ORVGROUP");
  GiveAway(folder, kOwnerAccount, kSharingGroup, kSharedFolderMode, kSharedFileMode);
  const std::string s2 = symfoware::SchemaFilePath(folder, "S2");
  struct Step {
    const char* what;
    uid_t account;
    std::vector<std::string> statements;
    std::string query;
    std::string said;  // the start of what the logon says
    std::function<void()> after;
  };
  const Step steps[] = {
      {"the owner", kOwnerAccount, {}, "SELECT COUNT(*) FROM S1.T", "OK:1", {}},
      {"a member, making a schema",
       kMemberAccount,
       {"INSERT INTO S1.T VALUES (2)", "CREATE SCHEMA S2", "CREATE TABLE S2.M (C INTEGER)", "INSERT INTO S2.M VALUES (1)"},
       "SELECT COUNT(*) FROM S1.T",
       "OK:2",
       {}},
      {"the owner again", kOwnerAccount, {"INSERT INTO S2.M VALUES (2)"}, "SELECT COUNT(*) FROM S2.M", "OK:2",
       [&] { ::chmod(s2.c_str(), 0600); }},
      {"the owner, the member's file closed", kOwnerAccount, {}, "", "JYP9098E データソースのファイルを読み書きできません: " + s2, {}},
      {"the member again", kMemberAccount, {}, "SELECT COUNT(*) FROM S2.M", "OK:2", {}},
      {"the owner at last", kOwnerAccount, {}, "SELECT SUM(C) FROM S1.T", "OK:3", {}},
      {"an account outside the group", kOtherAccount, {}, "", "JYP9096E フォルダは他のアカウントのものです: " + folder, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const gid_t group = step.account == kOtherAccount ? kOtherAccount : kSharingGroup;
    const std::string said = LogonAs(step.account, group, folder, step.statements, step.query);
    EXPECT_NE(said.find(step.said), std::string::npos) << said;
    if (step.after) step.after();
  }
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & kEveryModeBit, kSharedFolderMode);
  for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files)) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_EQ(::stat((folder + "/" + name.toStdString()).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & kEveryModeBit, kSharedFileMode);
    EXPECT_EQ(info.st_gid, kSharingGroup);
  }
}

// Two accounts of a group sharing a data source, each in turn holding S1.T
// in SHARE mode while the other logs on, the table-lock file as it was or
// its name removed or given to a new file meanwhile: the other lists the
// holder's session, is kept out of the table naming the holder, and holds
// the table in SHARE mode beside it. The lock file and its second names
// stay the group's to read and write, and no one else's; of those names
// only the one of the file in use outlives the sessions.
TEST(DataSourceFolder, AGroupMembersSessionsAreListedAndTheirLocksMeet) {
  if (::geteuid() != 0) GTEST_SKIP() << "accounts of a group need the administrator to be tried";
  constexpr int kShortWaitMillis = 200;
  QTemporaryDir dir;
  const std::string folder = MakeDataSource(dir, "ORVLOCKS");
  GiveAway(folder, kOwnerAccount, kSharingGroup, kSharedFolderMode, kSharedFileMode);
  const std::string sessions = folder + "/" + symfoware::kSessionFolder;
  const std::string lockFile = sessions + "/TABLE_LOCKS";
  symfoware::SetTableLockWaitForTests(kShortWaitMillis);
  const auto wait = qScopeGuard([] { symfoware::SetTableLockWaitForTests(-1); });
  const struct {
    const char* what;
    uid_t account;
  } holders[] = {{"the owner holds", kOwnerAccount}, {"a member holds", kMemberAccount}};
  const struct {
    const char* what;
    std::function<bool()> change;
  } lockFiles[] = {
      {"the lock file as it was", [] { return true; }},
      {"the lock file removed", [&] { return ::unlink(lockFile.c_str()) == 0; }},
      {"the lock file replaced",
       [&] {
         if (::unlink(lockFile.c_str()) != 0) return false;
         const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL, kSharedFileMode);
         return fd >= 0 && ::fchown(fd, kOwnerAccount, kSharingGroup) == 0 && ::close(fd) == 0;
       }},
  };
  for (const auto& h : holders) {
    for (const auto& f : lockFiles) {
      SCOPED_TRACE(std::string(h.what) + ", " + f.what);
      const uid_t other = h.account == kOwnerAccount ? kMemberAccount : kOwnerAccount;
      TChildSteps steps;
      ASSERT_TRUE(steps.Ready());
      const pid_t holder = ::fork();
      if (holder == 0) {
        const gid_t group = kSharingGroup;
        if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(h.account) != 0) ::_exit(1);
        auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
        session->Database().transaction();
        // Its parent goes on whatever came, and is told at the end.
        const bool held = testing_odbc::RunFailure(*session, "LOCK TABLE S1.T IN SHARE MODE").empty();
        if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(3);
        session->Database().rollback();
        ::_exit(held ? 0 : 2);
      }
      auto stop = qScopeGuard([&] { steps.TellChild(); });
      ASSERT_TRUE(steps.AwaitChild());
      ASSERT_TRUE(f.change());
      const std::string said = AsAccount(other, kSharingGroup, [&] {
        auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
        std::string seen;
        for (const symfoware::TLiveSession& live : symfoware::LiveSessions(folder))
          seen += std::to_string(live.Pid == holder) + std::to_string(live.Pid == ::getpid());
        session->Database().transaction();
        const std::string write = testing_odbc::RunFailure(*session, "INSERT INTO S1.T VALUES (5)");
        session->Database().rollback();
        session->Database().transaction();
        const std::string share = testing_odbc::RunFailure(*session, "LOCK TABLE S1.T IN SHARE MODE");
        session->Database().rollback();
        return seen + "|" + write + "|" + share;
      });
      const std::string pid = std::to_string(holder);
      EXPECT_TRUE(said.starts_with("1001|") || said.starts_with("0110|")) << "both sessions listed: " << said;
      EXPECT_NE(said.find("JYP5006E"), std::string::npos) << said;
      EXPECT_NE(said.find("プロセスID " + pid + ")"), std::string::npos) << said;
      EXPECT_TRUE(said.ends_with("|")) << "SHARE beside SHARE: " << said;
      stop.dismiss();
      ASSERT_TRUE(steps.TellChild());
      EXPECT_TRUE(TChildSteps::EndedWell(holder));
    }
  }
  // No session lives now: the next logon leaves the second name of the
  // file it is on alone.
  EXPECT_EQ(LogonAs(kMemberAccount, kSharingGroup, folder, {}), kOkMark);
  int anchors = 0;
  for (const QString& name :
       QDir(QString::fromStdString(sessions)).entryList({QStringLiteral("TABLE_LOCKS*")}, QDir::Files)) {
    SCOPED_TRACE(name.toStdString());
    anchors += name.startsWith("TABLE_LOCKS@");
    struct stat info {};
    ASSERT_EQ(::lstat((sessions + "/" + name.toStdString()).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & kEveryModeBit, kSharedFileMode);
    EXPECT_EQ(info.st_gid, kSharingGroup);
  }
  EXPECT_EQ(anchors, 1);
}

// The logon refuses what the set-up refuses: a folder that is a link, or
// another account's that it does not share with a group; it changes
// nothing there.
TEST(DataSourceFolder, TheLogonRefusesALinkOrAnotherAccountsFolder) {
  QTemporaryDir dir;
  const std::string folder = MakeDataSource(dir, "ORVOWN");
  const std::string link = dir.filePath("LINK").toStdString();
  ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
  struct Case {
    const char* what;
    std::string folder;
    std::string refusal;
  };
  std::vector<Case> cases{{"a link", link, "JYP9097E フォルダにリンクは指定できません: " + link},
                          {"a link, named with a slash", link + "/", "JYP9097E"}};
  if (::geteuid() == 0) {
    const std::string other = MakeDataSource(dir, "ORVOTHER");
    GiveAway(other, kOtherAccount, kOtherAccount, 0755, 0644);
    cases.push_back({"another account's", other, "JYP9096E フォルダは他のアカウントのものです: " + other});
    // Shared with a group this account is not in.
    const std::string shared = MakeDataSource(dir, "ORVSHARED");
    GiveAway(shared, kOtherAccount, kSharingGroup, kSharedFolderMode, kSharedFileMode);
    cases.push_back({"another account's, shared with another group", shared, "JYP9096E"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = Modes(c.folder);
    try {
      symfoware::OpenStandinFolder(c.folder, "ADMIN", "secret");
      ADD_FAILURE() << "logged on";
    } catch (const platform::SqlError& e) {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
    EXPECT_EQ(Modes(c.folder), before);
  }
}

// The catalogue read beside a transaction that has written rows is opened
// with the logon's checks: a folder made a link since the logon is refused
// there too, and the rows written stay the transaction's.
TEST(DataSourceFolder, TheCatalogueReadBesideATransactionRefusesAFolderMadeALink) {
  QTemporaryDir dir;
  const std::string folder = MakeDataSource(dir, "ORVOWN");
  auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
  testing_odbc::RunDdl(*session, "CREATE TABLE S1.U (C INTEGER)");
  ASSERT_TRUE(session->Database().transaction());
  testing_odbc::RunDdl(*session, "INSERT INTO S1.T VALUES (2)");
  session->StatementDone();
  const std::string moved = dir.filePath("MOVED").toStdString();
  ASSERT_EQ(::rename(folder.c_str(), moved.c_str()), 0);
  ASSERT_EQ(::symlink(moved.c_str(), folder.c_str()), 0);
  try {
    testing_odbc::RunDdl(*session, "INSERT INTO S1.U VALUES (1)");
    ADD_FAILURE() << "read through the link";
  } catch (const platform::SqlError& e) {
    EXPECT_NE(std::string(e.what()).find("JYP9097E フォルダにリンクは指定できません: " + folder), std::string::npos)
        << e.what();
  }
  session->StatementDone();
  EXPECT_EQ(sqlite3_txn_state(symfoware::SqliteHandle(session->Database()), "S1"), SQLITE_TXN_WRITE);
  EXPECT_TRUE(session->Database().rollback());
}

// A file system that keeps its own modes: the owner of an old data source,
// readable to all, logs on each time and is told once, by the session,
// which data source stays open.
TEST(DataSourceFolder, AFileSystemThatKeepsItsModesIsToldNotALockOut) {
  QTemporaryDir dir;
  const std::string folder = MakeDataSource(dir, "ORVFAT");
  for (const auto& [path, mode] : Modes(folder)) {
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    ::chmod(path.c_str(), S_ISDIR(info.st_mode) ? kOldFolderMode : kOldFileMode);
  }
  for (int logon = 1; logon <= 2; ++logon) {
    SCOPED_TRACE("logon " + std::to_string(logon));
    testing_modes::modesKeptUnder = folder;
    std::string rows;
    std::vector<std::string> told, toldAgain;
    try {
      auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
      rows = testing_odbc::DirectQuery(*session, "SELECT COUNT(*) FROM S1.T").at(0).at(0);
      told = session->TakeLogonWarnings();
      toldAgain = session->TakeLogonWarnings();
    } catch (const platform::SqlError& e) {
      ADD_FAILURE() << e.what();
    }
    testing_modes::modesKeptUnder.clear();
    EXPECT_EQ(rows, "1");
    EXPECT_EQ(told, std::vector<std::string>{symfoware::StandinMessage(
                        "JYP9095W ファイルシステムが権限の変更を受け付けないため、データソースを利用者だけのものにできません: " +
                        folder)});
    EXPECT_TRUE(toldAgain.empty());
  }
  // Where the modes could be changed, nothing is said.
  auto session = symfoware::OpenStandinFolder(folder, "ADMIN", "secret");
  EXPECT_TRUE(session->TakeLogonWarnings().empty());
}

}  // namespace
