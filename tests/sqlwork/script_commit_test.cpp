// What the script runner reports done is another program's to see and to
// write over: with AutoCommit each statement is committed before its log
// line, and nothing of the run stays open; without it the run waits in the
// open transaction for the main window's commit.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QTest>
#include <QToolBar>

#include <fstream>
#include <functional>
#include <string>

#include "app/core/odsql.h"
#include "sqlwork/fexecscr.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/standin.h"
#include "tests/sqlwork/sqlwindow_fixture.h"
#include "tests/standin/session_script.h"

namespace {

using testing_sqlwork::Lines;

constexpr char kDone[] = "スクリプトの実行を終了しました。";
constexpr int kChildFailed = 1;
// The server's wait, cut short for the tests.
constexpr int kWaitMillis = 50;

// Another connection reading schema S's file in a transaction, as long as
// it lives: a commit that writes the file waits for it in vain.
class THeldRead {
 public:
  explicit THeldRead(const std::string& folder) {
    sqlite3_open(symfoware::SchemaFilePath(folder, "S").c_str(), &db_);
    reading_ = sqlite3_exec(db_, "BEGIN; SELECT COUNT(*) FROM T", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~THeldRead() { sqlite3_close(db_); }
  THeldRead(const THeldRead&) = delete;
  THeldRead& operator=(const THeldRead&) = delete;
  bool Reading() const { return reading_; }

 private:
  sqlite3* db_ = nullptr;
  bool reading_ = false;
};

class ScriptCommit : public testing_sqlwork::SQLWindow {
 protected:
  TfrmObject* LogonWithTable() {
    TfrmObject* connection = Logon();
    for (const char* sql : {"CREATE SCHEMA S", "CREATE TABLE S.T (A INTEGER)", "COMMIT"}) connection->ExecSQL(sql);
    sqlite3_busy_timeout(symfoware::SqliteHandle(connection->Module().Connection.Session().Database()), kWaitMillis);
    return connection;
  }
  TfrmExecScript* OpenRunner() {
    main->actMain->Action("actViewScript")->trigger();
    for (QWidget* w : main->ChildWindows())
      if (auto* form = qobject_cast<TfrmExecScript*>(w)) return form;
    return nullptr;
  }
  // Runs the script in the runner, answering its question and its closing
  // box.
  void Run(TfrmExecScript& form, const std::string& text) {
    const std::string path = env.Path("run.sql");
    std::ofstream(path, std::ios::binary) << text;
    form.WMDropFiles({path});
    env.Dialogs().QueueMessage(IDYES, {true, false});
    env.Dialogs().QueueMessage(IDOK);
    form.actExec->trigger();
  }

  // In a process of its own, on a connection of its own: the sum and count
  // of S.T's rows, then, when asked, a row of its own inserted and
  // committed. What it read, or the failure it met.
  static std::string SecondProgram(bool alsoWrite = true) {
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(channel[0]);
      std::string said;
      int code = 0;
      try {
        TovSQLConnection connection;
        connection.DataSource = "ORVTEST";
        connection.UserName = "ADMIN";
        connection.Password = "secret";
        connection.Connect();
        TovSQLQuery query(&connection);
        query.SetParamCheck(false);
        query.SetSQL("SELECT SUM(A), COUNT(*) FROM S.T");
        query.Open();
        said = query.AsString(size_t{0}) + "/" + query.AsString(size_t{1});
        if (alsoWrite) {
          connection.BeginTrans();
          query.SetSQL("INSERT INTO S.T VALUES (1000)");
          query.ExecSQL();
          connection.CommitTrans();
        }
      } catch (const std::exception& e) {
        said = e.what();
        code = kChildFailed;
      }
      const ssize_t written = ::write(channel[1], said.data(), said.size());
      ::_exit(written == static_cast<ssize_t>(said.size()) ? code : kChildFailed);
    }
    ::close(channel[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "failed: " + said;
    return said;
  }
};

// Two INSERTs and an UPDATE, separated by ";" and by "/": once the run is
// over, another process reads every change and writes the same table.
TEST_F(ScriptCommit, WithAutoCommitEveryReportedStatementIsCommittedBeforeTheRunEnds) {
  struct Case {
    const char* separator;
    const char* script;
  };
  const Case cases[] = {
      {";", "INSERT INTO S.T VALUES (1)\n;\nINSERT INTO S.T VALUES (2)\n;\nUPDATE S.T SET A = A + 10\n"},
      {"/", "INSERT INTO S.T VALUES (1)\n/\nINSERT INTO S.T VALUES (2)\n/\nUPDATE S.T SET A = A + 10\n"},
  };
  TfrmObject* connection = LogonWithTable();
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.separator);
    connection->ExecSQL("DELETE FROM S.T");
    form->txtSeparator->setText(c.separator);
    env.Dialogs().messages.clear();
    Run(*form, c.script);
    EXPECT_EQ(Boxes().back(), kDone);
    EXPECT_EQ(SecondProgram(), "23/2");
    EXPECT_EQ(connection->OpenSQL("SELECT COUNT(*) FROM S.T").AsString(size_t{0}), "3") << "the other's row";
  }
}

// A statement whose commit fails (another connection reads the schema's
// file as it commits) is logged as failed, never as done, and nothing of
// it is kept.
TEST_F(ScriptCommit, AFailingCommitIsTheStatementsFailure) {
  LogonWithTable();
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  {
    const THeldRead reader(odbc.Path("ORVTEST"));
    ASSERT_TRUE(reader.Reading());
    Run(*form, "INSERT INTO S.T VALUES (1)\n");
  }
  Lines log;
  for (int i = 0; i < form->txtLog->Lines().GetCount(); ++i) log.push_back(form->txtLog->Lines().Get(i));
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[2], "《エラー》");
  EXPECT_EQ(log[3], "INSERT INTO S.T VALUES (1)");
  EXPECT_NE(log[4].find("JYP5006E"), std::string::npos) << log[4];
  EXPECT_EQ(SecondProgram(), "/0") << "nothing of the failed statement was kept";
}

// Without AutoCommit the run stays in a transaction, also on a connection
// that has only read so far; the main window's commit button, clicked,
// makes it another process's to see.
TEST_F(ScriptCommit, WithoutAutoCommitTheRunWaitsForTheCommitButton) {
  {
    auto session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    for (const char* sql : {"CREATE SCHEMA S", "CREATE TABLE S.T (A INTEGER)"}) testing_odbc::RunDdl(*session, sql);
  }
  AppOption.AutoCommit = false;
  Logon();
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  Run(*form, "INSERT INTO S.T VALUES (1)\n;\nINSERT INTO S.T VALUES (2)\n");
  EXPECT_EQ(Boxes().back(), kDone);
  EXPECT_EQ(SecondProgram(false), "/0") << "not yet committed";
  QAction* commit = main->actMain->Action("actDBCommit");
  ASSERT_TRUE(commit->isEnabled());
  EXPECT_TRUE(main->actMain->Action("actDBRollback")->isEnabled());
  QTest::mouseClick(main->pnlDB->widgetForAction(commit), Qt::LeftButton);
  EXPECT_EQ(SecondProgram(), "3/2");
}

// The SQL window with AutoCommit: a statement whose commit fails shows the
// failure, never "SQLを実行しました。" first, and keeps nothing; plain DDL as
// well as rows.
TEST_F(ScriptCommit, TheSqlWindowReportsAFailingCommitAsTheStatementsFailure) {
  TfrmObject* connection = LogonWithTable();
  TfrmSQL* form = OpenFromMain();
  ASSERT_NE(form, nullptr);
  for (const char* sql : {"INSERT INTO S.T VALUES (1)", "CREATE TABLE S.U (A INTEGER)"}) {
    SCOPED_TRACE(sql);
    env.Dialogs().messages.clear();
    {
      const THeldRead reader(odbc.Path("ORVTEST"));
      ASSERT_TRUE(reader.Reading());
      SetText(*form, sql);
      env.Dialogs().QueueMessage(IDOK);
      form->actExecExecute(nullptr);
    }
    const Lines boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
    EXPECT_NE(boxes[0].find("JYP5006E"), std::string::npos) << boxes[0];
    EXPECT_EQ(env.Dialogs().messages[0].flags & 0xF0u, static_cast<unsigned>(MB_ICONWARNING));
  }
  EXPECT_EQ(connection->OpenSQL("SELECT COUNT(*) FROM S.T").AsString(size_t{0}), "0");
  EXPECT_EQ(connection->OpenSQL("SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'U'").AsString(size_t{0}),
            "0");
}

}  // namespace
