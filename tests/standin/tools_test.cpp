/*
 * Runs the command-line tools (rdbprt, rdbinf, rdbspcinf, rdbups, rdbexecsql, rdblkinf) as child
 * processes against a sample data source. It checks their CRLF-separated stdout, their stderr and
 * their exit codes. Each test gets a fresh ToolsTest fixture whose sample supplies file paths, and
 * a control file written by Control just before the tool runs. Several tests first change the data
 * source, through a session opened on its folder or through SQLite directly, then check what the
 * tools report. QuickStartTest compares rdbprt's quick start with the full tool and with a lone
 * copy of the start.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "standin/symfoware/session/standin.h"
#include "tests/standin/odbc_fixture.h"
#include "tests/standin/session_script.h"
#include "tests/standin/tools_sample.h"
#include "tests/common/child_steps.h"

namespace {

using Lines = std::vector<std::string>;

// What one child process left behind. exitCode keeps -1 only if a ToolRun is built some other way
// than by RunProgram.
struct ToolRun {
  std::string out;
  std::string err;
  int exitCode = -1;
};

// Blocks until the program ends; Qt's waitForFinished gives up after its default 30 seconds, and
// whatever was read by then is returned. Both streams are read only after the wait, so they hold
// the whole output of a finished run.
ToolRun RunProgram(const std::string& program, const QStringList& args) {
  QProcess process;
  process.start(QString::fromStdString(program), args);
  process.waitForFinished();
  return {process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString(),
          process.exitCode()};
}

// Tools are looked up in the build's tool folder, so the name must match a file there exactly.
ToolRun RunTool(const std::string& tool, const QStringList& args) {
  return RunProgram(testing_tools::kToolBin + "/" + tool, args);
}

// Splits only on CRLF, the tools' line ending, and drops the final CRLF. For example, "a\r\n\r\nb"
// gives {"a", "", "b"} and "a\r\n" gives {"a"}. A bare LF stays inside its line, and empty text
// gives no lines.
Lines LinesOf(const std::string& text) {
  Lines lines;
  size_t start = 0, end;
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  // Keeps a last line that has no CRLF after it, which the "nolf" failure mode produces.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

class ToolsTest : public ::testing::Test {
 protected:
  // The failure-request variable is cleared because tool processes inherit this process's
  // environment. FailuresOnRequestByEnvironment leaves it set, and without this the later tests'
  // tools would fail on request.
  ToolsTest() {
    TestApp();
    unsetenv("SYMFOWARE_TOOL_FAIL");
  }
  // Every call writes the same path, and QFile's WriteOnly truncates, so a later call replaces the
  // earlier text. The CRLF is appended even to empty text. The file is closed when the QFile goes
  // out of scope, before the path is returned, so the tool reads the whole text.
  std::string Control(const std::string& text) {
    const std::string path = sample.Path("ctl.rdbprt");
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::WriteOnly);
    file.write((text + "\r\n").c_str());
    return path;
  }
  // Gives each test its paths (Path) and the data source's folder (Folder).
  testing_tools::SampleDataSource sample;
};

TEST_F(ToolsTest, DatabaseListHasTwoHeadingsTheDatabasesAndASuccessCode) {
  // "-m DB" with no control file lists the databases.
  const ToolRun run = RunTool("rdbprt", {"-m", "DB"});
  const Lines lines = LinesOf(run.out);
  // Four lines: two headings, the one database and the end line with its return code.
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[2], "1    ORVSAMPLE");
  EXPECT_EQ(lines[3], "rdbprtが正常終了しました 復帰コード 00");
  EXPECT_EQ(run.exitCode, 0);
  // LinesOf drops the final CRLF, so the output's last two bytes are checked here on their own.
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "\r\n");
}

TEST_F(ToolsTest, TableDefinitionNamesTheBaseDsoAndTheDsiListInItsFixedPlaces) {
  // Options in another order, the control file bare, lower-case names.
  const ToolRun run = RunTool("rdbprt", {"-m", "DEF", QString::fromStdString(Control("TABLE (SALES.ORDERS)")), "-d", "orvsample"});
  const Lines lines = LinesOf(run.out);
  ASSERT_FALSE(lines.empty()) << run.err;
  // The report's lines are searched rather than indexed, so they may move without failing the
  // test, except the DSI block, whose lines are read by their offset from its heading.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Base DSO name ...... ORDERS_DSO"), lines.end());
  auto dsi = std::find(lines.begin(), lines.end(), "DSI information");
  // Guards the four reads below from running past the end of the lines.
  ASSERT_LT(dsi + 4, lines.end());
  EXPECT_EQ(dsi[1], "No.  DSI name");
  EXPECT_EQ(dsi[2], "1 ORDERS_DSI");
  EXPECT_EQ(dsi[3], "");
  EXPECT_EQ(dsi[4].substr(0, 14), "No. 1         ");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "DSO name ...... ORDERS_CUST"), lines.end());
  // The end line must follow one blank line.
  EXPECT_EQ(lines.end()[-2], "");
  EXPECT_EQ(lines.back(), "rdbprtが正常終了しました 復帰コード 00");
}

// A view that names its own schema's tables by their schema, written while
// another transaction of the schema is open: the tools read the schema's
// file as it is committed, and its views as the sessions do.
TEST_F(ToolsTest, ASchemaWhoseViewNamesItsOwnSchemaIsReadBesideALiveWriter) {
  // Opens the data source by its folder and the sample's user and password, not through a data
  // source name.
  auto session = symfoware::OpenStandinFolder(sample.Folder(), testing_tools::kSampleUser,
                                              testing_tools::kSamplePassword);
  testing_odbc::RunDdl(*session, "CREATE VIEW SALES.NAMED_CUSTOMERS AS SELECT C.CUST_ID FROM SALES.CUSTOMER C");
  // Opens a transaction that stays open, with an uncommitted update, while both tools run. Each
  // tool must still end with code 0 and print nothing on stderr.
  ASSERT_TRUE(session->Database().transaction());
  testing_odbc::RunDdl(*session, "UPDATE SALES.CUSTOMER SET ZIP = '100-0002' WHERE CUST_ID = 1");
  for (const auto& [tool, args] : std::vector<std::pair<std::string, QStringList>>{
           {"rdbprt", {"-m", "DEF", "-d", "ORVSAMPLE", "-f", QString::fromStdString(Control("TABLE (SALES.CUSTOMER)"))}},
           {"rdblkinf", {"-l", "-e"}}}) {
    const ToolRun run = RunTool(tool, args);
    EXPECT_EQ(run.exitCode, 0) << tool << ": " << run.out << run.err;
    EXPECT_EQ(run.err, "") << tool;
  }
  // The rollback comes only after the tools have run, so the writer is live for the whole of both
  // runs.
  EXPECT_TRUE(session->Database().rollback());
}

// Views of one schema reading another's tables (an unqualified name is
// the view's own schema's, though another schema has a table of that
// name): every program reads rows through them, the catalogue holds their
// text and what they read, a table they read is not dropped from under
// them, and the tools read the data source as before.
TEST_F(ToolsTest, ViewsReadingAnotherSchemaServeEveryProgramAndLeaveTheToolsWorking) {
  // reads lists the tables a view reads, as SCHEMA.TABLE sorted. An empty list means that
  // catalogue check is skipped, as it is for CUST_DEPT_IDS.
  struct ViewCase {
    const char* name;
    const char* create;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<std::string>> columns;
    std::vector<std::vector<std::string>> reads;  // none: not looked at
  };
  // In CUST_DEPT the unqualified DEPT must be HR.DEPT, the view's own schema's table, even after
  // SALES.DEPT is made below. Hence the expected row holds 'D001' and the reads list holds
  // HR.DEPT. CUST_DEPT_IDS reads another new view, CUST_DEPT, unqualified.
  const std::vector<ViewCase> views{
      {"CUST1", "CREATE VIEW HR.CUST1 AS SELECT CUST_ID FROM SALES.CUSTOMER WHERE CUST_ID = 1", {{"1"}},
       {{"CUST_ID"}}, {{"SALES.CUSTOMER"}}},
      {"CUST_DEPT",
       "CREATE VIEW HR.CUST_DEPT (ID, DEPT) AS SELECT C.CUST_ID, D.DEPT_NO FROM SALES.CUSTOMER C, DEPT D "
       "WHERE C.CUST_ID = 2 AND D.DEPT_NO = 'D001'",
       {{"2", "D001"}}, {{"ID"}, {"DEPT"}}, {{"HR.DEPT"}, {"SALES.CUSTOMER"}}},
      {"CUST_DEPT_IDS", "CREATE VIEW HR.CUST_DEPT_IDS AS SELECT ID FROM CUST_DEPT JOIN SALES.ORDERS O ON O.CUST_ID = ID",
       {{"2"}}, {{"ID"}}, {}},
  };
  // A statement as the program runs it: rewritten, its rows read; a
  // failure is its one row.
  const auto rows = [](platform::SqlSession& s, const std::string& sql) {
    // Runs the statement as the session would rewrite it. An SqlError becomes a one-row result
    // holding its message, so a failure shows up as a row mismatch and does not stop the test.
    std::vector<std::vector<std::string>> result;
    try {
      result = testing_odbc::DirectQuery(s, s.Rewrite(sql));
    } catch (const platform::SqlError& e) {
      result = {{e.what()}};
    }
    // Called on success and on failure alike, so each statement is closed before the next one.
    s.StatementDone();
    return result;
  };
  // The tests treat an empty result from RunFailure as success and search it for a message code
  // otherwise.
  const auto failure = [](platform::SqlSession& s, const std::string& sql) { return testing_odbc::RunFailure(s, sql); };
  // TChildSteps lets parent and child take turns. Each Tell is matched by an Await on the other
  // side, and the order below must match in both processes.
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  // The child is a second program with its own session. It logs on before the views exist, reads
  // them once the parent has made them, and reads again after they are dropped.
  const pid_t child = ::fork();
  if (child == 0) {
    // Another program, logged on before the views were made and after
    // they were dropped.
    auto other = symfoware::OpenStandinFolder(sample.Folder(), testing_tools::kSampleUser,
                                              testing_tools::kSamplePassword);
    // Each step is taken whatever the last one found: the parent waits for it.
    int wrong = 0;
    // Runs one statement before the first handshake, so the child's session is open before any
    // view is made.
    rows(*other, "SELECT COUNT(*) FROM SALES.CUSTOMER");
    // The child leaves with _exit, so the forked copy runs none of gtest's or the C library's exit
    // handlers. Code 1 means the handshake broke.
    if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(1);
    for (const ViewCase& v : views)
      if (rows(*other, std::string("SELECT * FROM HR.") + v.name) != v.rows) wrong = 2;
    if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(1);
    // After the parent drops CUST1, reading it must fail with a message carrying this code.
    if (failure(*other, "SELECT * FROM HR.CUST1").find("JYP7202E") == std::string::npos) wrong = 3;
    ::_exit(wrong);
  }
  // Waits until the child's session is open.
  ASSERT_TRUE(steps.AwaitChild());
  auto session = symfoware::OpenStandinFolder(sample.Folder(), testing_tools::kSampleUser,
                                              testing_tools::kSamplePassword);
  // SALES.DEPT holds 'X999', unlike HR.DEPT. If CUST_DEPT took the SALES table, its row would
  // differ from {"2", "D001"}.
  for (const char* sql : {"CREATE TABLE SALES.DEPT (DEPT_NO CHAR(4))", "INSERT INTO SALES.DEPT VALUES ('X999')"})
    testing_odbc::RunDdl(*session, sql);
  for (const ViewCase& v : views) {
    EXPECT_EQ(failure(*session, v.create), "") << v.name;
    EXPECT_EQ(rows(*session, std::string("SELECT * FROM HR.") + v.name), v.rows) << v.name;
    // The catalogue keeps the view's text from after " AS ". For CUST_DEPT, " AS " follows the
    // column list "(ID, DEPT)", so the stored text begins "SELECT C.CUST_ID".
    const std::string create = v.create;
    EXPECT_EQ(rows(*session,
                   "SELECT D.DESC_VALUE FROM RDBII_SYSTEM.RDBII_DESCRIPTION D, RDBII_SYSTEM.RDBII_TABLE T WHERE "
                   "T.TABLE_CODE = D.OBJECT_CODE AND T.TABLE_TYPE = 'VW' AND T.SCHEMA_NAME = 'HR' AND T.TABLE_NAME = '" +
                       std::string(v.name) + "'"),
              (std::vector<std::vector<std::string>>{{create.substr(create.find(" AS ") + 4)}}))
        << v.name;
    // The columns come in COLUMN_CODE order, which is the order the view names them. CUST_DEPT's
    // column list gives ID, then DEPT.
    EXPECT_EQ(rows(*session, "SELECT C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN C, RDBII_SYSTEM.RDBII_TABLE T "
                             "WHERE T.TABLE_CODE = C.TABLE_CODE AND T.SCHEMA_NAME = 'HR' AND T.TABLE_NAME = '" +
                                 std::string(v.name) + "' ORDER BY C.COLUMN_CODE"),
              v.columns)
        << v.name;
    if (!v.reads.empty()) {
      // Joins the usage table to the catalogue twice: once for the view (V) and once for each
      // table it reads (U). The sort puts HR.DEPT before SALES.CUSTOMER.
      EXPECT_EQ(rows(*session,
                   "SELECT U.SCHEMA_NAME || '.' || U.TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE_USAGE X, "
                   "RDBII_SYSTEM.RDBII_TABLE V, RDBII_SYSTEM.RDBII_TABLE U WHERE V.TABLE_CODE = X.OBJECT_CODE AND "
                   "U.TABLE_CODE = X.TABLE_CODE AND V.SCHEMA_NAME = 'HR' AND V.TABLE_NAME = '" +
                       std::string(v.name) + "' ORDER BY 1"),
              v.reads)
          << v.name;
    }
  }
  // Lets the child read the views through its older session, then waits for it to finish that
  // step.
  steps.TellChild();
  ASSERT_TRUE(steps.AwaitChild());

  // Each drop would take away something a view reads, so each must fail with this code. The drop
  // of HR.CUST_DEPT fails because CUST_DEPT_IDS reads it.
  for (const char* drop : {"DROP TABLE SALES.CUSTOMER", "DROP TABLE HR.DEPT", "DROP VIEW HR.CUST_DEPT"})
    EXPECT_NE(failure(*session, drop).find("JYP9004E"), std::string::npos) << drop;
  // The refused drops left CUST_DEPT_IDS readable, with its chain of views intact.
  EXPECT_EQ(rows(*session, "SELECT * FROM HR.CUST_DEPT_IDS"), views.back().rows);
  const std::string script = sample.Path("views.sql");
  QFile scriptFile(QString::fromStdString(script));
  ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
  // An rdbexecsql script with CRLF endings. It writes an access plan for a query through two
  // levels of views, without running the query.
  scriptFile.write(("ACCESS PLAN ON " + sample.Path("views.trc") +
                    ", 2, NOEXE, NOADVICE;\r\nSELECT * FROM HR.CUST_DEPT_IDS;\r\nACCESS PLAN OFF;\r\n")
                       .c_str());
  scriptFile.close();
  // Control is called while this vector is built, before either tool runs, so rdbprt reads the
  // HR.DEPT control text.
  for (const auto& [tool, args] : std::vector<std::pair<std::string, QStringList>>{
           {"rdbprt", {"-m", "DEF", "-d", "ORVSAMPLE", "-f", QString::fromStdString(Control("TABLE (HR.DEPT)"))}},
           {"rdbexecsql", {"-s", "ORVSAMPLE", "-u", "ORVUSER/orvuser", "-i", QString::fromStdString(script)}}}) {
    const ToolRun run = RunTool(tool, args);
    EXPECT_EQ(run.exitCode, 0) << tool << ": " << run.out << run.err;
    EXPECT_EQ(run.err, "") << tool;
  }

  EXPECT_EQ(failure(*session, "DROP VIEW HR.CUST1"), "");
  // CASCADE also removes CUST_DEPT_IDS, which reads CUST_DEPT. The query below then finds
  // DEPT_MEMBERS as HR's only view.
  EXPECT_EQ(failure(*session, "DROP VIEW HR.CUST_DEPT CASCADE"), "");
  EXPECT_EQ(rows(*session, "SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'HR' AND "
                           "TABLE_TYPE = 'VW' ORDER BY 1"),
            (std::vector<std::vector<std::string>>{{"DEPT_MEMBERS"}}));
  // No view reads SALES.DEPT, so its drop succeeds.
  EXPECT_EQ(failure(*session, "DROP TABLE SALES.DEPT"), "");
  // Lets the child take its last step, then checks its exit status.
  steps.TellChild();
  EXPECT_TRUE(TChildSteps::EndedWell(child));
}

TEST_F(ToolsTest, ControlFilesInCp932AndWithLfAreRead) {
  const std::string path = sample.Path("cp932.rdbprt");
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A line ending in LF alone; then a table name "表" in CP932.
  file.write("TABLE (SALES.ORDERS)\n");
  file.close();
  Lines lines = LinesOf(RunTool("rdbprt", {"-d", "ORVSAMPLE", "-m", "DEF", "-f", QString::fromStdString(path)}).out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Base DSO name ...... ORDERS_DSO"), lines.end());
  // Truncate replaces the first control text instead of leaving its bytes after the new ones.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("TABLE (SALES.\x95\x5c)\r\n");
  file.close();
  lines = LinesOf(RunTool("rdbprt", {"-d", "ORVSAMPLE", "-m", "DEF", "-f", QString::fromStdString(path)}).out);
  ASSERT_GE(lines.size(), 2u);
  // The name is read as CP932 and printed in UTF-8 in the not-found message, which is the first
  // line of the output.
  EXPECT_EQ(lines[0], "rdbprt: 表が見つかりません: SALES.表");
}

TEST_F(ToolsTest, UnknownTablesControlTextsAndDatabasesFailWithACode) {
  // An unknown table and a control text that is not a TABLE clause both end with code 08 on the
  // last line.
  for (const std::string& control : {std::string("TABLE (SALES.NOSUCH)"), std::string("ROLE(R1)")}) {
    const Lines lines = LinesOf(RunTool("rdbprt", {"-d", "ORVSAMPLE", "-m", "DEF", "-f", QString::fromStdString(Control(control))}).out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "rdbprtが異常終了しました 復帰コード 08") << control;
  }
  // rdbinf also takes the database from the part before the dot, and an unknown one ends with 08.
  EXPECT_EQ(LinesOf(RunTool("rdbinf", {"-p", "NODB.DBSPACE1"}).out).back(), "rdbinfが異常終了しました 復帰コード 08");
}

// rdbprt's table report comes from a start without Qt; the full tool is
// the reference for every control text and database name, printed or refused.
// A copy of the start alone, with no full tool beside it to hand over to,
// tells which of them the start answers itself.
class QuickStartTest : public ToolsTest {
 protected:
  // "full" holds a link named rdbprt to the full tool. "lone" holds a copy of the start alone,
  // with nothing beside it to hand over to. The copy is set to owner read, write and execute so it
  // can be run.
  QuickStartTest() {
    const QString full = QString::fromStdString(sample.Path("full"));
    const QString lone = QString::fromStdString(sample.Path("lone"));
    QDir().mkpath(full);
    QDir().mkpath(lone);
    QFile::link(QStringLiteral(TEST_BINARY_DIR "/standin/symfoware/tools/symfoware-tool-full"), full + "/rdbprt");
    QFile::copy(QStringLiteral(TEST_BINARY_DIR "/standin/symfoware/tools/symfoware-tool"), lone + "/rdbprt");
    QFile::setPermissions(lone + "/rdbprt", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // The start's, the full tool's and the lone start's runs agree; the lone
  // start prints nothing of its own when it is to hand over.
  void ExpectTheFullToolsReport(const QStringList& args, bool answered, const std::string& label) {
    // The same arguments go to three programs: the start in the tool folder, the full tool through
    // its link, and the lone start.
    const ToolRun quick = RunTool("rdbprt", args);
    const ToolRun reference = RunProgram(sample.Path("full/rdbprt"), args);
    const ToolRun lone = RunProgram(sample.Path("lone/rdbprt"), args);
    EXPECT_EQ(quick.out, reference.out) << label;
    EXPECT_EQ(quick.err, reference.err) << label;
    EXPECT_EQ(quick.exitCode, reference.exitCode) << label;
    // A run that printed nothing on stdout would match trivially, so the full tool must print
    // something.
    EXPECT_FALSE(reference.out.empty()) << label;
    if (answered) {
      // stderr is not compared for the lone start.
      EXPECT_EQ(lone.out, reference.out) << label;
      EXPECT_EQ(lone.exitCode, reference.exitCode) << label;
    } else {
      // A lone start that must hand over finds no full tool. It prints nothing on stdout and names
      // the full tool's file on stderr.
      EXPECT_EQ(lone.out, "") << label;
      EXPECT_NE(lone.err.find("symfoware-tool-full"), std::string::npos) << label;
    }
  }
};

TEST_F(QuickStartTest, TableReportsOfTheQuickStartAreTheFullToolsByteForByte) {
  struct Case {
    const char* database;
    const char* control;
    // Whether the start answers the case without handing over to the full tool.
    bool answered;  // by the start itself
  };
  // The start answers only a well-formed TABLE clause for a table that exists in a database that
  // exists, written in plain ASCII. Every other control text and database is left to the full
  // tool, whose answer the start must still match when run beside it.
  const Case cases[] = {
      {"ORVSAMPLE", "TABLE (SALES.ORDERS)", true},                // kept storage with an index
      {"orvsample", "  table(\"HR\".\"EMPLOYEE\")  ", true},      // any case, quoted, blanks
      {"ORVSAMPLE", "TABLE (STOCK.ITEM)", true},
      {"ORVSAMPLE", "TABLE\t(\vSALES\f.\r\n\"ORDERS\" )", true},  // every blank
      {"ORVSAMPLE", "TABLE (SALES.NOSUCH)", false},               // refused
      {"ORVSAMPLE", "TABLE (SALES.ORDERS.X)", false},             // a dot in the table name
      {"ORVSAMPLE", "TABLE SALES.ORDERS", false},                 // malformed
      {"ORVSAMPLE", "TABLE ((SALES.ORDERS))", false},
      {"ORVSAMPLE", "TABLES (SALES.ORDERS)", false},
      {"ORVSAMPLE", "TABLE (SALES.ORDERS", false},
      {"ORVSAMPLE", "TABLE (SALES.ORDERS) X", false},
      {"ORVSAMPLE", "", false},                                   // nothing to read
      {"NODB", "TABLE (SALES.ORDERS)", false},                    // no such database
      {"ORVSAMPLE", "TABLE (SALES.\xe8\xa1\xa8)", false},          // not ASCII
  };
  // Control is called once per case just before the run, so each case overwrites the previous
  // control file.
  for (const Case& c : cases)
    ExpectTheFullToolsReport({"-d", c.database, "-m", "DEF", "-f", QString::fromStdString(Control(c.control))},
                             c.answered, c.control);
}

// With two data sources whose catalogues hold the asked database, the first
// listed answers; the start stops at it as the full tool does, unless a name
// before it is not plain ASCII, which Qt may take for the asked one. The
// start lists both databases in their order.
TEST_F(QuickStartTest, TheFirstDataSourceHoldingTheDatabaseAnswers) {
  // "orvcopy": the sample's folder copied, with another name for the DSO of
  // SALES.ORDERS.
  const std::string copy = sample.Path("COPY");
  // The copy gets its own catalogue file, so the changes below leave the sample's untouched.
  std::filesystem::copy(sample.Folder(), copy, std::filesystem::copy_options::recursive);
  {
    // The connection objects live only inside this block. removeDatabase after it then finds no
    // query or handle still using the "copy" connection.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "copy");
    db.setDatabaseName(QString::fromStdString(copy + "/RDBII_SYSTEM.sqlite"));
    ASSERT_TRUE(db.open());
    QSqlQuery rename(db);
    // Renames the DSO of SALES.ORDERS in the copy, so the report's base DSO line shows which data
    // source answered.
    ASSERT_TRUE(rename.exec("UPDATE RDBII_DSI_STATUS SET DSO_NAME = 'COPY_DSO' WHERE TABLE_NAME = 'ORDERS' AND TYPE = 'T'"));
  }
  QSqlDatabase::removeDatabase("copy");
  // This file is the data sources' list that the tools read. It is rewritten for each case below.
  const std::string ini = sample.Path("odbc/odbc.ini");
  QFile file(QString::fromStdString(ini));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray own = file.readAll();
  file.close();
  // The copy's entry is the sample's entry with its section renamed and every path to the sample's
  // folder pointed at the copy.
  const QByteArray other = QByteArray(own).replace("[ORVSAMPLE]", "[orvcopy]").replace(
      QByteArray::fromStdString(sample.Folder()), QByteArray::fromStdString(copy));

  struct Case {
    bool copyFirst;
    const char* copyDatabase;  // the database name in the copy
    bool answered;
    const char* shows;  // which data source answered
  };
  const Case cases[] = {
      {false, "ORVSAMPLE", true, "Base DSO name ...... ORDERS_DSO"},
      {true, "ORVSAMPLE", true, "Base DSO name ...... COPY_DSO"},
      // Qt folds the long s to s, and the copy holds no table of that database.
      {true, "ORVſAMPLE", false, "表が見つかりません"},
      {false, "ORVſAMPLE", true, "Base DSO name ...... ORDERS_DSO"},
  };
  // Each case first renames the copy's database, then rewrites the list in the case's order.
  for (const Case& c : cases) {
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "copy");
      db.setDatabaseName(QString::fromStdString(copy + "/RDBII_SYSTEM.sqlite"));
      ASSERT_TRUE(db.open());
      QSqlQuery rename(db);
      rename.prepare("UPDATE RDBII_DATABASE SET DB_NAME = ?");
      rename.addBindValue(QString::fromUtf8(c.copyDatabase));
      ASSERT_TRUE(rename.exec());
    }
    QSqlDatabase::removeDatabase("copy");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The two entries are joined with a newline so that the second section starts on a line of its
    // own.
    file.write(c.copyFirst ? other + "\n" + own : own + "\n" + other);
    file.close();
    // The database is asked for in mixed case, so every match below depends on case folding.
    const QStringList args{"-d", "OrvSample", "-m", "DEF", "-f", QString::fromStdString(Control("TABLE (SALES.ORDERS)"))};
    const std::string label = std::string(c.copyFirst ? "copy first, " : "sample first, ") + c.copyDatabase;
    ExpectTheFullToolsReport(args, c.answered, label);
    // Besides agreeing with the full tool, the start's output must name the data source expected
    // to answer.
    EXPECT_NE(RunTool("rdbprt", args).out.find(c.shows), std::string::npos) << label;
    // The list of databases, which every logon asks for, the start prints
    // itself, whatever the names.
    ExpectTheFullToolsReport({"-m", "DB"}, true, label + ", the database list");
  }
}

TEST_F(ToolsTest, StatisticsAnswerForTablesDsosAndDsisTheCatalogueKnows) {
  const std::string ok = "rdbupsが正常終了しました 復帰コード 00";
  const std::string failed = "rdbupsが異常終了しました 復帰コード 08";
  struct Case {
    QStringList args;
    // Binds to ok or failed above, which outlive the loop.
    const std::string& last;
  } cases[] = {
      {{"-t", "ORVSAMPLE.SALES.ORDERS", "-R"}, ok},   {{"-g", "ORVSAMPLE.ORDERS_DSO"}, ok},
      {{"-i", "ORVSAMPLE.ORDERS_DSI", "-R"}, ok},     {{"-t", "ORVSAMPLE.SALES.CUSTOMER_ORDERS"}, failed},
      {{"-t", "ORVSAMPLE.SALES.NONE"}, failed},       {{"-g", "ORVSAMPLE.NONE"}, failed},
      {{"-t", "ORVSAMPLE.ORDERS"}, failed},           {{"-t", "NODB.SALES.ORDERS"}, failed},
      {{}, failed},
  };
  for (const Case& c : cases) {
    // Only the last line is checked: the end line with code 00 or 08. The names are
    // DATABASE.SCHEMA.TABLE for -t, and DATABASE.NAME for -g and -i.
    const Lines lines = LinesOf(RunTool("rdbups", c.args).out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.last) << c.args.join(' ').toStdString();
  }
}

TEST_F(ToolsTest, DsiInformationListsTheDataAndIndexDsisOfTheSpace) {
  const Lines lines = LinesOf(RunTool("rdbinf", {"-p", "ORVSAMPLE.DBSPACE1"}).out);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Database space : DBSPACE1");
  // Each DSI's size line sits three lines below its heading: DATA for a data DSI, BASE for an
  // index DSI.
  auto dsi = std::find(lines.begin(), lines.end(), "DSI       : ORDERS_DSI");
  ASSERT_LT(dsi + 3, lines.end());
  EXPECT_EQ(dsi[3], "  DATA    : 1024K");
  auto index = std::find(lines.begin(), lines.end(), "DSI       : ORDERS_CUST_DSI");
  ASSERT_LT(index + 3, lines.end());
  EXPECT_EQ(index[3], "  BASE    : 256K");
  EXPECT_EQ(lines.back(), "rdbinfが正常終了しました 復帰コード 00");
  // The second space holds nothing.
  EXPECT_EQ(LinesOf(RunTool("rdbinf", {"-p", "ORVSAMPLE.DBSPACE2"}).out).size(), 2u);
}

TEST_F(ToolsTest, SpaceInformationHasOneBlockPerSpaceOfTheDatabase) {
  // The database name is lower case here, so rdbspcinf must match it regardless of case.
  const Lines lines = LinesOf(RunTool("rdbspcinf", {"-d", "orvsample"}).out);
  // Two ten-line blocks, one per space, then the end line.
  ASSERT_GE(lines.size(), 21u);
  const Lines first(lines.begin(), lines.begin() + 10);
  EXPECT_EQ(first[0], "Database space : DBSPACE1");
  EXPECT_EQ(first[1].substr(0, 17), "Device         : ");
  EXPECT_EQ(first[2], "Size           : 102400K");
  EXPECT_EQ(first[3], "Static allocate size");
  EXPECT_EQ(first[5], "Dynamic allocate size");
  EXPECT_EQ(first[6], "  total   :        0K");
  EXPECT_EQ(first[7], "Free size");
  // What is allocated and what is free make up the size.
  const long long used = std::stoll(first[4].substr(11)), free = std::stoll(first[8].substr(11));
  EXPECT_GT(used, 0);
  EXPECT_EQ(used + free, 102400);
  EXPECT_EQ(lines[10], "Database space : DBSPACE2");
  EXPECT_EQ(lines[14], "  total   :        0K") << "the second space holds nothing";
  EXPECT_EQ(lines.back(), "rdbspcinfが正常終了しました 復帰コード 00");
  // The tool's name starts only the last line, so no message or second end line appears earlier.
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_NE(lines[i].substr(0, 9), "rdbspcinf") << i;

  EXPECT_EQ(LinesOf(RunTool("rdbspcinf", {"-d", "NODB"}).out).back(), "rdbspcinfが異常終了しました 復帰コード 08");
  // -p: the same sizes, the space's DSIs as elements before the static total.
  const Lines one = LinesOf(RunTool("rdbspcinf", {"-p", "ORVSAMPLE.DBSPACE1"}).out);
  ASSERT_GE(one.size(), 3u);
  EXPECT_EQ(one[0], "Database space : DBSPACE1");
  // With -p the space's static total and free size must appear as they do in the whole-database
  // report.
  EXPECT_NE(std::find(one.begin(), one.end(), first[4]), one.end());
  EXPECT_NE(std::find(one.begin(), one.end(), first[8]), one.end());
  EXPECT_EQ(one.back(), "rdbspcinfが正常終了しました 復帰コード 00");
}

TEST_F(ToolsTest, FailuresOnRequestByEnvironment) {
  struct Case {
    const char* mode;
    bool anyOut;
    bool anyErr;
    std::string ending;
    int exitCode;
  };
  // The mode goes to every tool, and "tool:mode" entries, separated by commas, apply only to the
  // tool they name. So "rdbinf:code" leaves rdbprt ending normally, and in the last case only
  // rdbprt's entry applies, giving code 12. In "exit" the output still says 00 while the process
  // exits with 1.
  const Case cases[] = {
      {"silent", false, false, "", 0},
      {"stderr", false, true, "復帰コード 00\r\n", 0},
      {"code", true, false, "rdbprtが異常終了しました 復帰コード 12\r\n", 12},
      {"nolf", true, false, "rdbprtが正常終了しました 復帰コード 00", 0},
      {"exit", true, false, "復帰コード 00\r\n", 1},
      {"rdbinf:code", true, false, "復帰コード 00\r\n", 0},
      {"rdbinf:silent,rdbprt:code", true, false, "復帰コード 12\r\n", 12},
  };
  for (const Case& c : cases) {
    // The third argument, 1, replaces the previous case's mode. The variable stays set after the
    // loop, for the fixture's constructor to clear.
    setenv("SYMFOWARE_TOOL_FAIL", c.mode, 1);
    const ToolRun run = RunTool("rdbprt", {"-m", "DB"});
    EXPECT_EQ(!run.out.empty(), c.anyOut) << c.mode;
    EXPECT_EQ(!run.err.empty(), c.anyErr) << c.mode;
    // The expected ending is checked on stderr when the mode writes there, and on stdout
    // otherwise.
    const std::string& text = c.anyErr ? run.err : run.out;
    EXPECT_TRUE(text.ends_with(c.ending)) << c.mode << ": " << text;
    EXPECT_EQ(run.exitCode, c.exitCode) << c.mode;
  }
}

// A table and index given their storage by statements print the full layout
// the readers rely on, line for line.
TEST_F(ToolsTest, KeptStoragePrintsTheFullDefinitionLayout) {
  {
    // The session opens the data source by its folder rather than by name.
    std::unique_ptr<platform::SqlSession> session =
        // The folder itself: unixODBC may still answer for the name from an
        // earlier test's configuration of this process.
        symfoware::OpenStandinFolder(sample.Folder(), testing_tools::kSampleUser, testing_tools::kSamplePassword);
    // The table is made through the session's database, and the session is then told of the
    // statement with Executed.
    QSqlQuery create(session->Database());
    ASSERT_TRUE(create.exec("CREATE TABLE HR.EMP (EMP_NO INTEGER, DEPT_NO INTEGER)"));
    session->Executed("CREATE TABLE HR.EMP (EMP_NO INTEGER, DEPT_NO INTEGER)", {}, create);
    // The storage statements go through Intercept, which must accept each one. The DSIs' USING
    // values, 10 and 20, fill the DSO's WHERE (DEPT_NO) = (?). EMP_DSI1's allocation goes on for a
    // second line to a further SPACE1 extent of 512K.
    for (const char* sql : {
             "CREATE DSO EMP_DSO FROM HR.EMP TYPE RANDOM(PAGESIZE1(4), PAGESIZE2(4), CLUSTER (EMP_NO) NOT UNIQUE, "
             "RULE(HASH(EMP_NO))) WHERE (DEPT_NO) = (?)",
             "CREATE DSI EMP_DSI1 DSO EMP_DSO USING (10) ALLOCATE    PRIME ON SPACE1 SIZE 1024K\n"
             "                     SPACE1 SIZE 512K\n,FORMAT EXPAND ON SPACE2 ALARM 800K CAPACITY 900K SIZE 1024K",
             "CREATE DSI EMP_DSI2 DSO EMP_DSO USING (20) ALLOCATE    PRIME ON SPACE1 SIZE 1024K ,FORMAT EXPAND OFF",
             "CREATE SCOPE SCOPE1 DSI(EMP_DSI1)",
             "CREATE DSO EMP_IX1 INDEX ON HR.EMP(EMP_NO) TYPE BTREE(PAGESIZE1(4), PAGESIZE2(4), REALIGNMENT)",
             "CREATE DSI EMP_IX1_DSI INDEX DSO EMP_IX1 OPTION(REALIGNMENT) BASE EMP_DSI1 "
             "ALLOCATE BASE ON SPACE1 SIZE 256K ,INDEX ON SPACE1 SIZE 128K "
             ",FORMAT EXPAND ON SPACE1 ALARM 800K CAPACITY 900K SIZE 1024K",
         })
      ASSERT_TRUE(session->Intercept(sql)) << sql;
  }
  // The session's block ends first, so the session is closed before the tool reads the data
  // source.
  const Lines lines =
      LinesOf(RunTool("rdbprt", {"-d", "ORVSAMPLE", "-m", "DEF", "-f", QString::fromStdString(Control("TABLE (HR.EMP)"))}).out);
  // Worked through the statements above: each USING value gives a Divide condition and a Divide
  // value. EMP_DSI1's two SPACE1 extents give two used-space lines, 1024K and 512K. Its FORMAT
  // EXPAND ON SPACE2 gives the alarm lines and SPACE2 as a stand-by space. EMP_DSI2's EXPAND OFF
  // gives it no alarm or stand-by section.
  const Lines expected{
      "RDB definition information",
      "Table name    ...... HR.EMP",
      "Base DSO name ...... EMP_DSO",
      "Type          ...... BASE TABLE",
      "",
      "Data structure information",
      "Type                ...... RANDOM",
      "Page size(PRIME)    ...... 4",
      "Page size(OVERFLOW) ...... 4",
      "Cluster key information",
      "No.  Column name",
      "1 EMP_NO",
      "Type      ...... NOT UNIQUE",
      "",
      "Rule information",
      "  HASH(EMP_NO)",
      "Divide condition",
      "  (DEPT_NO)=(10)",
      "  (DEPT_NO)=(20)",
      "",
      "DSI information",
      "No.  DSI name",
      "1 EMP_DSI1",
      "2 EMP_DSI2",
      "",
      "No. 1         DSI name ...... EMP_DSI1",
      "Divide value",
      "  (10)",
      "Alarm information",
      "Alarm point     ...... 800(K byte)",
      "expand point    ...... 900(K byte)",
      "allocation size ...... 1024(K byte)",
      "Stand by Database space information",
      "No.  Database space name",
      "1 SPACE2",
      "",
      "Allocation information",
      "No. 1         Allocation target ...... PRIME",
      "Used database space information",
      "No.  Database space name  Size",
      "1 SPACE1 1024(K byte)",
      "2 SPACE1 512(K byte)",
      "",
      "Scope information",
      "No.  Scope name",
      "1 SCOPE1",
      "",
      "No. 2         DSI name ...... EMP_DSI2",
      "Divide value",
      "  (20)",
      "Allocation information",
      "No. 1         Allocation target ...... PRIME",
      "Used database space information",
      "No.  Database space name  Size",
      "1 SPACE1 1024(K byte)",
      "",
      "",
      "Index information",
      "DSO name ...... EMP_IX1",
      "Page size(BASE)     ...... 4",
      "Page size(INDEX)    ...... 4",
      "Index degenerate    ...... NO",
      "Index realignment   ...... YES",
      "DSI information",
      "No.  DSI name",
      "1 EMP_IX1_DSI",
      "",
      "No. 1         DSI name ...... EMP_IX1_DSI",
      "Alarm information",
      "Alarm point     ...... 800(K byte)",
      "expand point    ...... 900(K byte)",
      "allocation size ...... 1024(K byte)",
      "Stand by Database space information",
      "No.  Database space name",
      "1 SPACE1",
      "",
      "Base DSI information",
      "No.  DSI name",
      "1 EMP_DSI1",
      "Index degenerate  ...... NO",
      "Index realignment ...... YES",
      "Allocation information",
      "No. 1         Allocation target ...... BASE",
      "Used database space information",
      "No.  Database space name  Size",
      "1 SPACE1 256(K byte)",
      "",
      "No. 2         Allocation target ...... INDEX",
      "Used database space information",
      "No.  Database space name  Size",
      "1 SPACE1 128(K byte)",
      "",
      "",
      "rdbprtが正常終了しました 復帰コード 00",
  };
  // The whole report is compared line for line, blank lines included.
  EXPECT_EQ(lines, expected);
}

// rdbexecsql reads its script by ";" and writes the plan of the statements
// under ACCESS PLAN at the path named there, from SQLite's own plan.
TEST_F(ToolsTest, ExecsqlWritesTheAccessPlanTraceOfTheScript) {
  const std::string trace = sample.Path("plan.trc");
  // The script is split on ";" outside quotes: the ';' in the string literal stays inside the
  // SELECT, and ";;" leaves an empty statement. Its lines end in LF, and Control adds one CRLF at
  // the end.
  const std::string script = Control("ACCESS PLAN ON " + trace + ", 2, NOEXE, NOADVICE;\n"
                                     "SELECT E.EMP_NAME, D.DEPT_NAME FROM HR.EMPLOYEE E, HR.DEPT D\n"
                                     "  WHERE E.DEPT_NO = D.DEPT_NO AND E.EMP_NO IN (SELECT EMP_NO FROM HR.EMPLOYEE "
                                     "WHERE DEPT_NO = :D AND EMP_NAME <> ';');;\nACCESS PLAN OFF;");
  // -s names the data source in lower case, and -u gives user/password.
  const ToolRun run = RunTool("rdbexecsql", {"-s", "orvsample", "-u", "ORVUSER/orvuser", "-i", QString::fromStdString(script)});
  EXPECT_EQ(LinesOf(run.out).back(), "rdbexecsqlが正常終了しました 復帰コード 00");
  QFile file(QString::fromStdString(trace));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << run.out;
  const Lines lines = LinesOf(file.readAll().toStdString());
  // The plan's sections are separated by lines of 79 dashes, and its queries by lines of 79 equals
  // signs.
  const std::string dash(79, '-');
  const std::string equal(79, '=');
  // The main query reads HR.EMPLOYEE in full and joins HR.DEPT through SQLite's automatic index.
  // The IN subquery reads HR.EMPLOYEE through the EMPLOYEE_DEPT index.
  const Lines expected{"ACCESS PLAN INFORMATION",
                       "Main query",
                       "  1 : SCAN",
                       dash,
                       "  [ 1] SCAN ELEMENT",
                       "      table name      HR.EMPLOYEE",
                       "      scan type       TABLE ALL SCAN",
                       "  2 : N-JOIN",
                       dash,
                       "  [ 2] NESTED LOOP JOIN ELEMENT",
                       "  [ 3] SCAN ELEMENT",
                       "      table name      HR.DEPT",
                       "      scan type       INDEX TABLE SCAN",
                       "      dso name        sqlite_autoindex_DEPT_1",
                       "      --> 1",
                       equal,
                       "1 Subquery",
                       "  1 : SCAN",
                       dash,
                       "  [ 1] SCAN ELEMENT",
                       "      table name      HR.EMPLOYEE",
                       "      scan type       INDEX TABLE SCAN",
                       "      dso name        EMPLOYEE_DEPT",
                       equal,
                       "Execution environment",
                       "  OPTIMIZE LEVEL 2",
                       "END OF ACCESS PLAN"};
  EXPECT_EQ(lines, expected);
}

TEST_F(ToolsTest, ExecsqlAnswersAnSqlErrorWithItsMessageAndAWrongLogonWithAFailingCode) {
  const std::string trace = sample.Path("plan.trc");
  const std::string script =
      Control("ACCESS PLAN ON " + trace + ", 2, NOEXE, NOADVICE;\nSELECT * FROM HR.NOTHING;\nACCESS PLAN OFF;");
  ToolRun run = RunTool("rdbexecsql", {"-s", "ORVSAMPLE", "-u", "ORVUSER/orvuser", "-i", QString::fromStdString(script)});
  Lines lines = LinesOf(run.out);
  // Three lines, the second carrying the SQL error's message, which names the missing table. The
  // run still ends with code 00.
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[1].rfind("SQLMSG=", 0), 0u);
  EXPECT_NE(lines[1].find("NOTHING"), std::string::npos);
  EXPECT_EQ(lines[2], "rdbexecsqlが正常終了しました 復帰コード 00");
  // The failing statement leaves no trace file behind.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(trace))) << "no trace for an error";

  // A wrong password is refused with code 08, before anything could write the trace.
  run = RunTool("rdbexecsql", {"-s", "ORVSAMPLE", "-u", "ORVUSER/wrong", "-i", QString::fromStdString(script)});
  lines = LinesOf(run.out);
  EXPECT_EQ(lines.back(), "rdbexecsqlが異常終了しました 復帰コード 08");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(trace)));
}

}  // namespace
