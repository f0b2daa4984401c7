#include "app/core/odsql.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

#include "app/core/dsymfoware.h"
#include "standin/symfoware/session/standin.h"
#include "tests/standin/odbc_fixture.h"

namespace {

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDatabaseError& e) {
    return e.what();
  }
  return "";
}

// A connection to the SQLite data source LITE through unixODBC.
class OdbcQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Open(connection_);
    Exec(
        "CREATE TABLE ITEM (CODE VARCHAR(10) NOT NULL PRIMARY KEY, NAME VARCHAR(20), PRICE DECIMAL(9,2), QTY "
        "INTEGER)");
  }

  static void Open(TovSQLConnection& connection) {
    connection.UserName = "scott";
    connection.Password = "tiger";
    connection.DataSource = "lite";
    connection.Connect();
  }

  int Exec(const std::string& sql, std::vector<QVariant> values = {}) {
    TovSQLQuery q(&connection_);
    q.SetSQL(sql);
    for (size_t i = 0; i < values.size(); ++i) q.Parameters().at(i).Value = values[i];
    return q.ExecSQL();
  }

  std::vector<std::string> Column(TovSQLConnection& connection, const std::string& sql, size_t field = 0) {
    TovSQLQuery q(&connection);
    q.SetSQL(sql);
    q.Open();
    std::vector<std::string> values;
    for (; !q.Eof(); q.Next()) values.push_back(q.AsString(field));
    return values;
  }

  testing_odbc::OdbcFixture odbc_;
  TovSQLConnection connection_;
};

TEST_F(OdbcQueryTest, BindsOneParameterPerMarkerOccurrence) {
  EXPECT_EQ(Exec("INSERT INTO ITEM VALUES (:CODE, :NAME, :PRICE, :QTY)", {"A1", "ペン", "12.50", "3"}), 1);

  TovSQLQuery q(&connection_);
  q.SetSQL("SELECT :V, :W, :V, :V");
  ASSERT_EQ(q.Parameters().size(), 4u);
  const char* names[] = {"V", "W", "V", "V"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(q.Parameters()[i].Name, names[i]);
  const char* values[] = {"1", "2", "3", "4"};
  for (size_t i = 0; i < 4; ++i) q.Parameters()[i].Value = QString(values[i]);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(q.AsString(i), values[i]);

  // The same name three times in a WHERE clause takes three values.
  q.SetSQL("SELECT NAME FROM ITEM WHERE CODE = :K OR NAME = :K OR QTY = :K");
  ASSERT_EQ(q.Parameters().size(), 3u);
  q.Parameters()[0].Value = QString("none");
  q.Parameters()[1].Value = QString("none");
  q.Parameters()[2].Value = QString("3");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 1u);
  EXPECT_EQ(q.AsString("name"), "ペン");
}

TEST_F(OdbcQueryTest, LeavesMarkersInLiteralsAndQuotedNames) {
  TovSQLQuery q(&connection_);
  q.SetSQL("SELECT ':A' AS \"X:Y\", :B AS B");
  ASSERT_EQ(q.Parameters().size(), 1u);
  EXPECT_EQ(q.Parameters()[0].Name, "B");
  q.Parameters()[0].Value = QString("b");
  q.Open();
  EXPECT_EQ(q.Fields()[0].name, "X:Y");
  EXPECT_EQ(q.AsString(size_t{0}), ":A");
  EXPECT_EQ(q.AsString("B"), "b");

  // Without parameter parsing the text goes as it is.
  q.SetParamCheck(false);
  q.ClearParameters();
  q.SetSQL("SELECT ':A'");
  EXPECT_TRUE(q.Parameters().empty());
  q.Open();
  EXPECT_EQ(q.AsString(size_t{0}), ":A");
}

TEST_F(OdbcQueryTest, CommitsAndRollsBackTrackedTransactions) {
  EXPECT_FALSE(connection_.InTransaction());
  connection_.BeginTrans();
  EXPECT_TRUE(connection_.InTransaction());
  EXPECT_NE(ErrorOf([&] { connection_.BeginTrans(); }), "");
  Exec("INSERT INTO ITEM (CODE) VALUES ('R1')");
  connection_.RollbackTrans();
  EXPECT_FALSE(connection_.InTransaction());
  EXPECT_TRUE(Column(connection_, "SELECT CODE FROM ITEM").empty());

  connection_.BeginTrans();
  Exec("INSERT INTO ITEM (CODE) VALUES ('C1')");
  connection_.CommitTrans();
  EXPECT_FALSE(connection_.InTransaction());
  EXPECT_NE(ErrorOf([&] { connection_.CommitTrans(); }), "");

  TovSQLConnection other;
  Open(other);
  EXPECT_EQ(Column(other, "SELECT CODE FROM ITEM"), std::vector<std::string>{"C1"});
}

TEST_F(OdbcQueryTest, FetchesResultsWholeSoOtherStatementsCanRun) {
  for (const char* code : {"A", "B", "C"}) Exec("INSERT INTO ITEM (CODE, QTY) VALUES (:C, 1)", {code});
  TovSQLQuery outer(&connection_);
  outer.SetSQL("SELECT CODE FROM ITEM ORDER BY CODE");
  outer.Open();
  std::vector<std::string> seen;
  connection_.BeginTrans();
  for (; !outer.Eof(); outer.Next()) {
    seen.push_back(outer.AsString(size_t{0}));
    Exec("UPDATE ITEM SET QTY = QTY + 1 WHERE CODE = :C", {QString::fromStdString(seen.back())});
    EXPECT_EQ(Column(connection_, "SELECT COUNT(*) FROM ITEM"), std::vector<std::string>{"3"});
  }
  connection_.CommitTrans();
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Column(connection_, "SELECT SUM(QTY) FROM ITEM"), std::vector<std::string>{"6"});

  outer.SetMaxRecords(2);
  outer.Open();
  EXPECT_EQ(outer.RecordCount(), 2u);
}

TEST_F(OdbcQueryTest, DescribesResultFields) {
  TovSQLQuery q(&connection_);
  q.SetSQL("SELECT CODE, NAME, PRICE, QTY FROM ITEM");
  q.Open();
  ASSERT_EQ(q.Fields().size(), 4u);
  EXPECT_EQ(q.Fields()[0].name, "CODE");
  EXPECT_EQ(q.Fields()[0].type, TFieldType::ftString);
  EXPECT_EQ(q.Fields()[0].size, 10);
  EXPECT_EQ(q.Fields()[1].size, 20);
  EXPECT_TRUE(q.Fields()[1].nullable);
  EXPECT_EQ(q.Fields()[3].type, TFieldType::ftInteger);
  EXPECT_EQ(q.FieldIndex("qty"), 3);
  EXPECT_EQ(q.FieldIndex("NOPE"), -1);
  EXPECT_NE(ErrorOf([&] { q.FieldByName("NOPE"); }).find("NOPE"), std::string::npos);
}

// A statement without markers runs at once, not prepared; marker-like
// characters in its literals stay text, and a marker left without its
// value is refused as before instead of running as NULL.
TEST_F(OdbcQueryTest, StatementsWithoutMarkersRunAsWritten) {
  EXPECT_EQ(Exec("INSERT INTO ITEM (CODE, NAME) VALUES ('Q1', 'why? :NAME')"), 1);
  EXPECT_EQ(Exec("INSERT INTO ITEM (CODE, NAME) VALUES ('Q2', 'a -- b')"), 1);
  EXPECT_EQ(Column(connection_, "SELECT NAME FROM ITEM ORDER BY CODE"), (std::vector<std::string>{"why? :NAME", "a -- b"}));
  TovSQLQuery q(&connection_);
  q.SetSQL("INSERT INTO ITEM (CODE) VALUES (:CODE)");
  q.ClearParameters();
  EXPECT_FALSE(ErrorOf([&] { q.ExecSQL(); }).empty());
  EXPECT_EQ(Column(connection_, "SELECT COUNT(*) FROM ITEM"), std::vector<std::string>{"2"});
}

TEST_F(OdbcQueryTest, RaisesTheDriversMessage) {
  TovSQLQuery q(&connection_);
  q.SetSQL("SELECT * FROM NO_SUCH_TABLE");
  EXPECT_NE(ErrorOf([&] { q.Open(); }).find("no such table: NO_SUCH_TABLE"), std::string::npos);
  EXPECT_FALSE(q.Active());
  q.SetSQL("INSERT INTO ITEM (CODE) VALUES (NULL)");
  EXPECT_NE(ErrorOf([&] { q.ExecSQL(); }).find("NOT NULL"), std::string::npos);

  TovSQLConnection missing;
  missing.UserName = "U";
  missing.DataSource = "NO_SUCH_DSN";
  EXPECT_NE(ErrorOf([&] { missing.Connect(); }).find("Data source name not found"), std::string::npos);
  EXPECT_FALSE(missing.Connected());
  TovSQLQuery unconnected(&missing);
  unconnected.SetSQL("SELECT 1");
  EXPECT_NE(ErrorOf([&] { unconnected.Open(); }), "");
}

TEST(OdbcLogonAttributes, UserAndPasswordGoApartBraceQuoted) {
  const platform::OdbcLogon logon = platform::OdbcLogonAttributes("DS", "scott", "a}b;PWD=x");
  EXPECT_EQ(logon.Database, "DS");
  EXPECT_EQ(logon.User, "{scott}");
  EXPECT_EQ(logon.Password, "{a}}b;PWD=x}");
  EXPECT_EQ(platform::OdbcLogonAttributes("DS", "", "").Password, "{}");
  for (const char* bad : {"", "DS;UID=x", "{DS}", "D=S", "MY.DSN"})
    EXPECT_NE(ErrorOf([&] { platform::OdbcLogonAttributes(bad, "u", "p"); }).find("データソース名"),
              std::string::npos)
        << bad;
}

// Whatever the logon dialog accepts reaches the driver unchanged: no
// password is refused, and none takes the connection elsewhere.
TEST_F(OdbcQueryTest, AnyPasswordReachesTheDriverAndCannotRedirectTheConnection) {
  for (const char* password : {"x.dsn", "a;Driver=b", "server=c", "SERVER=x;DRIVER=y.dsn", "p}w;DSN=OTHER;{",
                               "{", "}", ";"}) {
    TovSQLConnection connection;
    connection.UserName = "us;er.dsn";
    connection.Password = password;
    connection.DataSource = "LITE";
    EXPECT_NO_THROW(connection.Connect()) << password;
    EXPECT_EQ(Column(connection, "SELECT COUNT(*) FROM ITEM"), std::vector<std::string>{"0"}) << password;
  }
}

// The stand-in behind the same classes, named by an ODBC data source.
class StandinConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { odbc_.CreateStandin("ADMIN", "secret"); }
  // Logs on to the stand-in as its administrator with `password`.
  static void Logon(TovSQLConnection& connection, const std::string& password = "secret") {
    connection.UserName = "ADMIN";
    connection.Password = password;
    connection.DataSource = "ORVTEST";
    connection.Connect();
  }
  testing_odbc::OdbcFixture odbc_;
};

TEST_F(StandinConnectionTest, ConnectsTheDataModuleAndLabelsItInUpperCase) {
  TdmSymfoware module;
  module.Connection.UserName = "ADMIN";
  module.Connection.Password = "secret";
  module.Connection.DataSource = "orvtest";
  module.Connection.Connect();
  EXPECT_TRUE(module.Connection.Connected());
  EXPECT_EQ(module.GetUserName() + " @ " + module.GetDataSourceName(), "ADMIN @ ORVTEST");

  // (SQLite's ODBC driver miscounts markers in comments; the stand-in
  // shows that they stay untouched.)
  module.qryGeneral.SetSQL(
      "SELECT TRIM(DB_NAME) /* :X */ FROM RDBII_SYSTEM.RDBII_DATABASE WHERE DB_NAME = :A -- :Y\n"
      "OR DB_NAME = :A WITH OPTION LOCK_MODE(NO LOCK)");
  ASSERT_EQ(module.qryGeneral.Parameters().size(), 2u);
  module.qryGeneral.Parameters()[0].Value = QString("X");
  module.qryGeneral.Parameters()[1].Value = QString("ORVTEST");
  module.qryGeneral.Open();
  EXPECT_EQ(module.qryGeneral.AsString(size_t{0}), "ORVTEST");

  module.Connection.BeginTrans();
  TovSQLQuery exec(&module.Connection);
  exec.SetSQL("CREATE SCHEMA S1");
  exec.ExecSQL();
  exec.SetSQL("CREATE TABLE S1.T (A CHAR(4) NOT NULL, B NUMERIC(7,2))");
  exec.ExecSQL();
  module.Connection.RollbackTrans();
  // The rollback took the schema with its table.
  module.qryGeneral.SetSQL("SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE SCHEMA_NAME = 'S1'");
  module.qryGeneral.Open();
  EXPECT_EQ(module.qryGeneral.AsString(size_t{0}), "0");
  module.Connection.BeginTrans();
  for (const char* sql : {"CREATE SCHEMA S1", "CREATE TABLE S1.T (A CHAR(4) NOT NULL, B NUMERIC(7,2))"}) {
    exec.SetSQL(sql);
    exec.ExecSQL();
  }
  exec.SetSQL("INSERT INTO S1.T VALUES ('ab', 1.5)");
  exec.ExecSQL();
  module.Connection.CommitTrans();
  module.qryGeneral.SetSQL("SELECT A, B FROM S1.T");
  module.qryGeneral.Open();
  EXPECT_EQ(module.qryGeneral.Fields()[0].type, TFieldType::ftString);
  EXPECT_EQ(module.qryGeneral.Fields()[0].size, 4);
  EXPECT_FALSE(module.qryGeneral.Fields()[0].nullable);
  EXPECT_EQ(module.qryGeneral.Fields()[1].type, TFieldType::ftBCD);
  EXPECT_EQ(module.qryGeneral.Fields()[1].precision, 7);
  EXPECT_EQ(module.qryGeneral.Fields()[1].scale, 2);
}

// A program's query of the catalogue with values, opened whole, as a
// cursor left open or run as a statement, in a transaction that has written rows, answers as
// outside one and holds nothing of the catalogue: another session's DDL
// commits meanwhile, the open cursor still gives the rows it stood for, a
// refusal is worded as outside, and the rows commit after.
TEST_F(StandinConnectionTest, ACatalogueQueryWithValuesInATransactionWithRowsLeavesTheCatalogueToOthers) {
  TovSQLConnection connection, other;
  Logon(connection);
  Logon(other);
  TovSQLQuery exec(&connection);
  for (const char* sql : {"CREATE SCHEMA S1", "CREATE TABLE S1.T (A INTEGER)", "CREATE TABLE S1.U (A INTEGER)",
                          "CREATE SCHEMA S2", "CREATE TABLE S2.R (A INTEGER)"}) {
    exec.SetSQL(sql);
    exec.ExecSQL();
  }
  struct TRead {
    const char* sql;
    QVariant value;
  };
  const std::vector<TRead> reads = {
      {"SELECT TABLE_NAME, TABLE_TYPE FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = :S ORDER BY 1", "S1"},
      {"SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER = :S AND TABLE_NAME LIKE 't%'", "S1"},
      {"SELECT * FROM RDBII_SYSTEM.STANDIN_PASSWORD WHERE 1 = :S", 1}};
  // Each value of each row as text, its fields' names and types, or the refusal.
  const auto answer = [&](const TRead& read) {
    std::vector<std::string> texts;
    TovSQLQuery q(&connection);
    q.SetSQL(read.sql);
    q.Parameters().at(0).Value = read.value;
    const std::string refused = ErrorOf([&] { q.Open(); });
    if (!refused.empty()) return std::vector<std::string>{refused};
    for (const TovFieldDef& field : q.Fields())
      texts.push_back(field.name + ' ' + std::to_string(static_cast<int>(field.type)) + ' ' +
                      std::to_string(field.size));
    for (; !q.Eof(); q.Next())
      for (size_t i = 0; i < q.Fields().size(); ++i) texts.push_back(q.AsString(i));
    return texts;
  };
  // Run as a statement whose rows nobody reads: its refusal.
  const auto ran = [&](const TRead& read) {
    TovSQLQuery q(&connection);
    q.SetSQL(read.sql);
    q.Parameters().at(0).Value = read.value;
    return ErrorOf([&] { q.ExecSQL(); });
  };
  std::vector<std::vector<std::string>> alone;
  for (const TRead& read : reads) alone.push_back(answer(read));
  std::vector<std::string> ranAlone;
  for (const TRead& read : reads) ranAlone.push_back(ran(read));
  EXPECT_EQ(alone.front().back(), "BS");
  EXPECT_NE(alone.back().front().find("JYP"), std::string::npos);
  sqlite3* handle = symfoware::SqliteHandle(connection.Session().Database());
  connection.BeginTrans();
  exec.SetSQL("INSERT INTO S2.R VALUES (1)");
  exec.ExecSQL();
  for (size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE(reads[i].sql);
    EXPECT_EQ(answer(reads[i]), alone[i]);
    EXPECT_EQ(ran(reads[i]), ranAlone[i]);
    EXPECT_EQ(sqlite3_txn_state(handle, "RDBII_SYSTEM"), SQLITE_TXN_NONE);
  }
  TovSQLQuery cursor(&connection);
  cursor.SetSQL(reads.front().sql);
  cursor.Parameters().at(0).Value = reads.front().value;
  cursor.OpenCursor();
  std::vector<platform::SqlTextValue> row;
  std::vector<std::string> rows;
  ASSERT_TRUE(cursor.FetchRow(row));
  rows.push_back(row.at(0).value_or(""));
  other.BeginTrans();
  TovSQLQuery ddl(&other);
  ddl.SetSQL("CREATE TABLE S1.N (A INTEGER)");
  ddl.ExecSQL();
  EXPECT_EQ(ErrorOf([&] { other.CommitTrans(); }), "");
  while (cursor.FetchRow(row)) rows.push_back(row.at(0).value_or(""));
  EXPECT_EQ(rows, (std::vector<std::string>{"T", "U"}));
  connection.CommitTrans();
  TovSQLQuery count(&other);
  count.SetSQL("SELECT COUNT(*) FROM S2.R");
  count.Open();
  EXPECT_EQ(count.AsString(size_t{0}), "1");
}

TEST_F(StandinConnectionTest, AWrongPasswordRaisesTheDriversMessage) {
  TovSQLConnection connection;
  EXPECT_NE(ErrorOf([&] { Logon(connection, "nope"); }).find("パスワードが誤っています"), std::string::npos);
  EXPECT_FALSE(connection.Connected());
}

TEST_F(StandinConnectionTest, JournalsEveryStatementWithItsValuesAndRowCount) {
  TovSQLConnection connection;
  Logon(connection);
  symfoware::ClearStatementJournal();
  TovSQLQuery q(&connection);
  const auto run = [&](const std::string& sql, std::vector<QVariant> values = {}) {
    q.SetSQL(sql);
    for (size_t i = 0; i < values.size(); ++i) q.Parameters()[i].Value = values[i];
    q.ExecSQL();
  };
  run("CREATE SCHEMA S1");
  run("CREATE TABLE S1.T (A INTEGER NOT NULL)");
  run("INSERT INTO S1.T VALUES (:A)", {1});
  run("INSERT INTO S1.T VALUES (:A)", {1});
  run("UPDATE S1.T SET A = :NEW WHERE A = :OLD", {2, 1});
  run("DELETE FROM S1.T WHERE A = 3");
  EXPECT_THROW(run("INSERT INTO S1.T VALUES (NULL)"), EDatabaseError);
  q.SetSQL("SELECT A FROM S1.T");
  q.Open();
  struct Expected {
    const char* statement;
    std::vector<QVariant> values;
    int rows;
    bool failed;
  };
  const Expected expected[] = {
      {"CREATE SCHEMA S1", {}, -1, false},
      {"CREATE TABLE S1.T (A INTEGER NOT NULL)", {}, -1, false},
      {"INSERT INTO S1.T VALUES (:A)", {1}, 1, false},
      {"INSERT INTO S1.T VALUES (:A)", {1}, 1, false},
      {"UPDATE S1.T SET A = :NEW WHERE A = :OLD", {2, 1}, 2, false},
      {"DELETE FROM S1.T WHERE A = 3", {}, 0, false},
      {"INSERT INTO S1.T VALUES (NULL)", {}, -1, true},
      {"SELECT A FROM S1.T", {}, -1, false},
  };
  const std::vector<symfoware::TJournalEntry> journal = symfoware::StatementJournal();
  ASSERT_EQ(journal.size(), std::size(expected));
  for (size_t i = 0; i < journal.size(); ++i) {
    SCOPED_TRACE(expected[i].statement);
    EXPECT_EQ(journal[i].Statement, expected[i].statement);
    EXPECT_EQ(journal[i].Values, expected[i].values);
    EXPECT_EQ(journal[i].RowsAffected, expected[i].rows);
    EXPECT_EQ(!journal[i].Error.empty(), expected[i].failed) << journal[i].Error;
  }
}

// INSERTs that differ only in their literals run through one statement the
// stand-in keeps: each stores, refuses and words its failure as the same
// statement run as written (a comment keeps it from being shaped).
TEST_F(StandinConnectionTest, LiteralInsertsOfOneShapeStoreAndFailAsWritten) {
  TovSQLConnection connection;
  Logon(connection);
  TovSQLQuery q(&connection);
  const auto run = [&](const std::string& sql) {
    q.SetSQL(sql);
    return q.ExecSQL();
  };
  // How SQLite keeps each value: read on the handle, past the stand-in,
  // which refuses SQLite's own functions.
  const auto rows = [&](const std::string& table) {
    std::vector<std::string> values;
    for (const std::vector<std::string>& row : testing_odbc::DirectQuery(
             connection.Session(),
             "SELECT typeof(N) || ':' || COALESCE(N, ''), typeof(D) || ':' || COALESCE(D, ''), typeof(C) || ':' || "
             "COALESCE(C, ''), typeof(V) || ':' || COALESCE(V, '') FROM S1." + table + " ORDER BY rowid"))
      values.insert(values.end(), row.begin(), row.end());
    return values;
  };
  run("CREATE SCHEMA S1");
  for (const char* table : {"T", "U"})
    // N wide enough for integers past 64 bits, which an INTEGER column refuses.
    run(std::string("CREATE TABLE S1.") + table + " (N DECIMAL(31), D DECIMAL(9,2), C VARCHAR(4), V VARCHAR(20))");
  const char* const literals[] = {
      "1, 1.50, 'ab', 'x''y'",
      "-2, .5, '', 'a b'",
      "3, 2, 'あい', ' '",
      "9223372036854775807, 1e2, '12', '日本語'",
      "9223372036854775808, -0, NULL, X'41'",
      "007, '3.25', 42, '  padded  '",
  };
  for (const char* values : literals) {
    SCOPED_TRACE(values);
    EXPECT_EQ(run(std::string("INSERT INTO S1.T (N, D, C, V) VALUES (") + values + ")"), 1);
    EXPECT_EQ(run(std::string("INSERT INTO S1.U (N, D, C, V) VALUES (") + values + ") /* as written */"), 1);
  }
  EXPECT_EQ(rows("T"), rows("U"));
  ASSERT_EQ(rows("T").size(), std::size(literals) * 4);

  // A value too long, after values of its shape that fitted; a syntax error
  // names the literal it met, not a marker.
  const std::string tooLong = ErrorOf([&] { run("INSERT INTO S1.T (N, C) VALUES (1, 'abcde')"); });
  EXPECT_EQ(tooLong, ErrorOf([&] { run("INSERT INTO S1.T (N, C) VALUES (1, 'abcde') /* as written */"); }));
  EXPECT_NE(tooLong.find("JYP5013E"), std::string::npos) << tooLong;
  const std::string syntax = ErrorOf([&] { run("INSERT INTO S1.T (N, C) VALUES (1 'a')"); });
  EXPECT_EQ(syntax, ErrorOf([&] { run("INSERT INTO S1.T (N, C) VALUES (1 'a') /* as written */"); }));
  EXPECT_NE(syntax.find("'a'"), std::string::npos) << syntax;
  EXPECT_EQ(rows("T").size(), std::size(literals) * 4);

  // The table made anew with a shorter column: the kept statement follows it.
  run("DROP TABLE S1.T");
  run("CREATE TABLE S1.T (N INTEGER, D DECIMAL(9,2), C VARCHAR(2), V VARCHAR(20))");
  EXPECT_EQ(run("INSERT INTO S1.T (N, C) VALUES (1, 'ab')"), 1);
  EXPECT_NE(ErrorOf([&] { run("INSERT INTO S1.T (N, C) VALUES (2, 'abc')"); }).find("JYP5013E"), std::string::npos);
  EXPECT_EQ(rows("T"), (std::vector<std::string>{"integer:1", "null:", "text:ab", "null:"}));
  run("DROP TABLE S1.T");
  EXPECT_NE(ErrorOf([&] { run("INSERT INTO S1.T (N, C) VALUES (3, 'ab')"); }).find("T"), std::string::npos);
}

// A value too long refuses its statement whole, as the statement is read,
// wherever it stands: on a row of an INSERT of several, in an UPDATE's SET,
// on a shape that ran before. In a transaction the rows written before it
// and after it commit, and the journal lists each statement in turn with
// the refusal as the program shows it.
TEST_F(StandinConnectionTest, ARefusedValueLeavesItsTransactionAsBeforeIt) {
  TovSQLConnection connection;
  Logon(connection);
  TovSQLQuery q(&connection);
  const auto run = [&](const std::string& sql) {
    q.SetSQL(sql);
    q.ExecSQL();
  };
  run("CREATE SCHEMA S1");
  run("CREATE TABLE S1.T (K INTEGER NOT NULL PRIMARY KEY, C VARCHAR(3), D VARCHAR(2))");
  const std::string tooLongC = "[Symfoware Stand-in] JYP5013E 列の長さを超える値は格納できません: T.C";
  const std::string tooLongD = "[Symfoware Stand-in] JYP5013E 列の長さを超える値は格納できません: T.D";
  const struct {
    const char* sql;
    const std::string& refusal;  // empty: taken
  } steps[] = {
      {"INSERT INTO S1.T (K, C) VALUES (1, 'a')", {}},
      {"INSERT INTO S1.T (K, C) VALUES (2, 'abcd')", tooLongC},
      {"INSERT INTO S1.T (K, C) VALUES (3, 'b'), (4, 'abcd')", tooLongC},
      // Of two values too long, the one whose column comes first in the
      // table, as its row's check names it.
      {"INSERT INTO S1.T (K, D, C) VALUES (5, 'xyz', 'abcd')", tooLongC},
      {"INSERT INTO S1.T (K, D, C) VALUES (5, 'xyz', 'ab')", tooLongD},
      {"UPDATE S1.T SET C = 'abcd' WHERE K = 1", tooLongC},
      {"INSERT INTO S1.T (K, C) VALUES (2, 'c')", {}},
      {"UPDATE S1.T SET C = 'z' WHERE K = 1", {}},
      {"INSERT INTO S1.T (K, C) VALUES (6, 'abcde')", tooLongC},
      {"INSERT INTO S1.T (K, C) VALUES (3, 'd'), (4, 'e')", {}},
      {"UPDATE S1.T SET C = 'wxyz' WHERE K = 2", tooLongC},
  };
  symfoware::ClearStatementJournal();
  connection.BeginTrans();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.sql);
    EXPECT_EQ(ErrorOf([&] { run(step.sql); }), step.refusal);
  }
  connection.CommitTrans();
  const std::vector<symfoware::TJournalEntry> journal = symfoware::StatementJournal();
  ASSERT_GE(journal.size(), std::size(steps));
  // The driver's BEGIN and COMMIT are not among the statements.
  std::vector<symfoware::TJournalEntry> statements;
  for (const symfoware::TJournalEntry& entry : journal)
    if (entry.Statement.rfind("INSERT", 0) == 0 || entry.Statement.rfind("UPDATE", 0) == 0) statements.push_back(entry);
  ASSERT_EQ(statements.size(), std::size(steps));
  for (size_t i = 0; i < statements.size(); ++i) {
    SCOPED_TRACE(steps[i].sql);
    EXPECT_EQ(statements[i].Statement, steps[i].sql);
    EXPECT_EQ(statements[i].Error, steps[i].refusal);
  }
  q.SetSQL("SELECT K, C FROM S1.T ORDER BY K");
  q.Open();
  std::vector<std::string> rows;
  for (; !q.Eof(); q.Next()) rows.push_back(q.AsString(size_t{0}) + ":" + q.AsString(size_t{1}));
  EXPECT_EQ(rows, (std::vector<std::string>{"1:z", "2:c", "3:d", "4:e"}));
}

}  // namespace

namespace {

// A CALL's output markers: each bound with its direction and room, and its
// value read back after the run; input parameters keep what they had.
TEST_F(StandinConnectionTest, OutputParametersAreReadBackInMarkerOrderAfterTheRun) {
  TovSQLConnection connection;
  Logon(connection);
  TovSQLQuery q(&connection);
  for (const char* sql : {"CREATE SCHEMA S1",
                          "CREATE PROCEDURE S1.P(IN A INT, OUT B CHAR VARYING(20), INOUT C INT, OUT D INT) "
                          "BEGIN NULL; END"}) {
    q.SetSQL(sql);
    q.ExecSQL();
  }
  symfoware::SetRoutineAnswer("S1", "P", {{std::string("text"), std::string("8"), std::nullopt}, {}});
  q.SetSQL("CALL S1.P(1, :B, :C, :D)");
  std::vector<TovParameter>& params = q.Parameters();
  ASSERT_EQ(params.size(), 3u);
  params[0].Direction = TParamDirection::Output;
  params[0].Size = 20;
  params[1].Direction = TParamDirection::InputOutput;
  params[1].Value = QString("7");
  params[2].Direction = TParamDirection::Output;
  params[2].Size = 30000;
  symfoware::ClearStatementJournal();
  q.ExecSQL();
  EXPECT_EQ(params[0].Value.toString().toStdString(), "text");
  EXPECT_EQ(params[1].Value.toString().toStdString(), "8");
  EXPECT_TRUE(params[2].Value.isNull());
  // The journal holds the values as they went in.
  const std::vector<symfoware::TJournalEntry> journal = symfoware::StatementJournal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].Statement, "CALL S1.P(1, ?, ?, ?)");
  ASSERT_EQ(journal[0].Values.size(), 3u);
  EXPECT_EQ(journal[0].Values[1].toString().toStdString(), "7");

  // An error answer fails the run.
  symfoware::SetRoutineAnswer("S1", "P", {{}, "JYP3001E 利用者定義の例外です。"});
  EXPECT_NE(ErrorOf([&] { q.ExecSQL(); }).find("JYP3001E"), std::string::npos);
  symfoware::ClearRoutineAnswers();
}

// The count ExecSQL gives is the statement's own, also while the session
// writes its client SQL trace (as the sample does), whose plan reading runs
// on the same connection after the statement.
TEST_F(StandinConnectionTest, ExecSqlCountsTheRowsOfTheStatementItself) {
  QDir().mkpath(QString::fromStdString(odbc_.Path("trace")));
  TovSQLConnection connection;
  Logon(connection);
  TovSQLQuery q(&connection);
  const auto run = [&](const std::string& sql) {
    q.SetSQL(sql);
    return q.ExecSQL();
  };
  run("CREATE SCHEMA S1");
  run("CREATE TABLE S1.T (A INTEGER NOT NULL, B VARCHAR(10))");
  run("CREATE TABLE S1.U (A INTEGER NOT NULL, B VARCHAR(10))");
  run("INSERT INTO S1.T WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM R WHERE N < 1000) "
      "SELECT N, 'x' FROM R");
  const struct {
    const char* sql;
    int rows;
  } cases[] = {
      {"UPDATE S1.T SET B = 'y' WHERE A = 0", 0},
      {"UPDATE S1.T SET B = 'y' WHERE A = 1", 1},
      {"UPDATE S1.T SET B = 'z'", 1000},
      {"DELETE FROM S1.T WHERE A <= 10", 10},
      {"INSERT INTO S1.U SELECT A, B FROM S1.T WHERE A <= 20", 10},
      {"INSERT INTO S1.U VALUES (1, 'a')", 1},
      {"DELETE FROM S1.U", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(run(c.sql), c.rows);
    EXPECT_EQ(symfoware::StatementJournal().back().RowsAffected, c.rows);
  }
}

// A CREATE VIEW kept prepared and run again after its view was dropped,
// other statements between: the catalogue keeps its query as written each
// time, not as the stand-in runs it.
TEST_F(StandinConnectionTest, AKeptCreateViewRunAgainIsCataloguedAsWritten) {
  TovSQLConnection connection;
  Logon(connection);
  TovSQLQuery other(&connection);
  const auto run = [&](const std::string& sql) {
    other.SetSQL(sql);
    return other.ExecSQL();
  };
  const auto catalogued = [&] {
    other.SetSQL("SELECT D.DESC_VALUE FROM RDBII_SYSTEM.RDBII_DESCRIPTION D JOIN RDBII_SYSTEM.RDBII_TABLE T ON "
                 "T.TABLE_CODE = D.OBJECT_CODE WHERE D.DESC_TYPE = 'V' AND T.TABLE_NAME = 'V'");
    other.Open();
    return other.Eof() ? std::string() : other.Value(0).toString().toStdString();
  };
  run("CREATE SCHEMA S1");
  run("CREATE TABLE S1.T (C CHAR(6), D DATE)");
  const std::string query = "SELECT SUBSTRING(C FROM 1 FOR 2) AS F FROM S1.T WHERE D > DATE '2024-01-01'";
  TovSQLQuery kept(&connection);
  kept.SetKeepPrepared(true);
  kept.SetSQL("CREATE VIEW S1.V AS " + query);
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    kept.ExecSQL();
    EXPECT_EQ(catalogued(), query);
    run("INSERT INTO S1.T VALUES ('abc', DATE '2024-02-01')");
    run("DROP VIEW S1.V");
  }
}

}  // namespace

namespace {

// What a query opened for its cursor answers: its fields, its rows (or
// the failure met reading them) and the message of a failure to run it.
struct TCursorAnswer {
  std::vector<std::string> fields;
  std::vector<std::string> rows;
  std::string error;
  std::string journalled;
  bool operator==(const TCursorAnswer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TCursorAnswer& answer) {
  for (const std::string& field : answer.fields) out << "field " << field << "\n";
  for (const std::string& row : answer.rows) out << "row " << row << "\n";
  return out << "error " << answer.error << "\njournalled " << answer.journalled;
}

// How the rows are read: as copies, or seen in place as the data set reads
// them.
enum class TRowReading { Copies, InPlace };

// `keepPrepared` runs it through Qt's prepared query, the way a query with
// markers goes; otherwise it runs as written.
TCursorAnswer OpenForCursor(TovSQLConnection& connection, const std::string& sql, bool keepPrepared,
                            TRowReading reading = TRowReading::Copies) {
  TCursorAnswer answer;
  TovSQLQuery q(&connection);
  q.SetKeepPrepared(keepPrepared);
  q.SetSQL(sql);
  answer.error = ErrorOf([&] {
    q.OpenCursor();
    for (const TovFieldDef& f : q.Fields())
      answer.fields.push_back(f.name + " " + std::to_string(static_cast<int>(f.type)) + " " + std::to_string(f.size) +
                              " " + std::to_string(f.precision) + " " + std::to_string(f.scale) + " " +
                              (f.nullable ? "null" : "not null") + " " + f.baseSchema + "." + f.baseTable + "." +
                              f.baseColumn);
    const auto add = [&](const auto& values) {
      std::string row;
      for (const auto& v : values) row += (v ? "'" + std::string(*v) + "'" : std::string("NULL")) + " ";
      answer.rows.push_back(row);
    };
    if (reading == TRowReading::InPlace) {
      for (std::vector<platform::SqlTextView> views; q.FetchRowInPlace(views);) add(views);
    } else {
      for (std::vector<platform::SqlTextValue> values; q.FetchRow(values);) add(values);
    }
  });
  answer.journalled = symfoware::StatementJournal().back().Error;
  return answer;
}

// A query that binds nothing runs straight on the stand-in's own SQLite
// handle; whatever it is, it answers as the same query run through Qt's,
// its rows read as copies or seen in place.
TEST_F(StandinConnectionTest, AQueryRunAsWrittenAnswersAsThroughQtsQuery) {
  TovSQLConnection connection;
  Logon(connection);
  TovSQLQuery exec(&connection);
  for (const char* sql :
       {"CREATE SCHEMA S1",
        "CREATE TABLE S1.T (ID INTEGER NOT NULL PRIMARY KEY, C CHAR(4), V VARCHAR(20), NV NCHAR VARYING(10), "
        "D DECIMAL(9,2), SI SMALLINT, F DOUBLE PRECISION, R REAL, DT DATE, TM TIME, TS TIMESTAMP, "
        "\"a\"\"b\" INTEGER, \"lower name\" VARCHAR(5))",
        "INSERT INTO S1.T VALUES (1, 'ab', 'x''y', 'あい', 12.50, -3, 0.1, 1.5, DATE'2024-01-31', TIME'12:34:56', "
        "TIMESTAMP'2024-01-31 12:34:56', 7, 'low')",
        "INSERT INTO S1.T (ID) VALUES (2)", "CREATE VIEW S1.W AS SELECT ID, V FROM S1.T"}) {
    exec.SetSQL(sql);
    exec.ExecSQL();
  }
  const struct {
    const char* sql;
    bool fails;
  } queries[] = {
      {"SELECT * FROM S1.T ORDER BY ID", false},
      {"SELECT ID, \"a\"\"b\", \"lower name\" AS \"Q\"\"x\" FROM S1.T WHERE ID = 1", false},
      {"SELECT COUNT(*), MAX(V), 1.5, 'x', NULL, MAX(ID) + 0.5 FROM S1.T", false},
      {"SELECT MAX(V), MIN(ID) FROM S1.T WHERE ID = 99", false},
      {"SELECT ID * 2, V || 'z', F * 2, -0.0E0 FROM S1.T ORDER BY ID", false},
      {"SELECT F * 4.5E0, R / 8, F * 1.0E3, '' FROM S1.T ORDER BY ID", false},
      {"SELECT ID, V FROM S1.T WHERE ID = 99", false},
      {"SELECT * FROM S1.W ORDER BY ID", false},
      {"/* before */ SELECT V FROM S1.T WHERE ID = 1 -- after", false},
      {"SELECT V FROM S1.T WHERE ID = 1;", false},
      {"WITH Q (N) AS (SELECT ID FROM S1.T) SELECT N FROM Q ORDER BY N", false},
      // Rows of two selects, each giving its values from its own place.
      {"SELECT ID, V, D FROM S1.T UNION ALL SELECT ID + 10, 'z', 2.5 FROM S1.T", false},
      {"SELECT ID FROM S1.T WHERE V = '?'", false},
      // Failing as it runs, on its first row and on a later one.
      {"SELECT ID / 0 FROM S1.T", true},
      {"SELECT 10 / (ID - 2) FROM S1.T ORDER BY ID", true},
      // Refused before it runs.
      {"SELECT NOPE FROM S1.T", true},
      {"SELECT ID FROM S1.NOTHING", true},
      {"SELECT ID FROM S1.T; SELECT V FROM S1.T", true},
      {"SELECT typeof(ID) FROM S1.T", true},
      {"SELECT ID FROM", true},
  };
  for (const auto& query : queries) {
    SCOPED_TRACE(query.sql);
    const TCursorAnswer general = OpenForCursor(connection, query.sql, true);
    EXPECT_EQ(!general.error.empty(), query.fails) << general;
    EXPECT_EQ(OpenForCursor(connection, query.sql, false), general);
    for (const bool keepPrepared : {true, false})
      EXPECT_EQ(OpenForCursor(connection, query.sql, keepPrepared, TRowReading::InPlace), general) << keepPrepared;
  }

  // Queries of one shape, their values apart, run on one kept statement:
  // each answers as itself run through Qt's, values bound or not.
  const std::vector<const char*> shapes[] = {
      {"SELECT V, D FROM S1.T WHERE ID = 1", "SELECT V, D FROM S1.T WHERE ID = 2", "SELECT V, D FROM S1.T WHERE ID = 1"},
      {"SELECT ID FROM S1.T WHERE V = 'x''y'", "SELECT ID FROM S1.T WHERE V = 'zz'"},
      {"SELECT ID, V FROM S1.T WHERE ID > 0 ORDER BY (1)", "SELECT ID, V FROM S1.T WHERE ID > 0 ORDER BY (2)"},
      {"SELECT ID, V FROM S1.T WHERE ID IN (1, 2) GROUP BY ID, V", "SELECT ID, V FROM S1.T WHERE ID IN (2, 3) GROUP BY ID, V"},
      {"SELECT * FROM S1.W WHERE V <> 'T'", "SELECT * FROM S1.W WHERE V <> 'W'"},
      {"SELECT ID + 1, ID FROM S1.T WHERE ID = 1", "SELECT ID + 2, ID FROM S1.T WHERE ID = 1"},
      {"SELECT ID FROM S1.T WHERE ID / 1 = 1", "SELECT ID FROM S1.T WHERE ID / 0 = 1"},
  };
  for (const std::vector<const char*>& statements : shapes) {
    for (const char* sql : statements) {
      SCOPED_TRACE(sql);
      const TCursorAnswer general = OpenForCursor(connection, sql, true);
      EXPECT_EQ(OpenForCursor(connection, sql, false), general);
    }
  }

  // Two results of one shape read at once each keep their own values.
  TovSQLQuery first(&connection), second(&connection);
  std::vector<platform::SqlTextValue> row;
  for (const char* sql : {"SELECT ID FROM S1.T WHERE ID >= 1 ORDER BY ID", "SELECT ID FROM S1.T WHERE ID >= 1 ORDER BY ID"}) {
    first.SetSQL(sql);
    first.OpenCursor();
    ASSERT_TRUE(first.FetchRow(row));
    EXPECT_EQ(row.at(0), "1");
    second.SetSQL("SELECT ID FROM S1.T WHERE ID >= 2 ORDER BY ID");
    second.OpenCursor();
    ASSERT_TRUE(second.FetchRow(row));
    EXPECT_EQ(row.at(0), "2");
    EXPECT_FALSE(second.FetchRow(row));
    ASSERT_TRUE(first.FetchRow(row));
    EXPECT_EQ(row.at(0), "2");
    EXPECT_FALSE(first.FetchRow(row));
  }

  // A name keeps the double quote it holds, either way.
  for (const bool keepPrepared : {true, false}) {
    TovSQLQuery q(&connection);
    q.SetKeepPrepared(keepPrepared);
    q.SetSQL("SELECT \"a\"\"b\" AS \"Q\"\"x\" FROM S1.T");
    q.OpenCursor();
    ASSERT_EQ(q.Fields().size(), 1u);
    EXPECT_EQ(q.Fields()[0].name, "Q\"x");
  }
}

}  // namespace

namespace {

// A query that fails, before it runs or as it runs, leaves no lock behind
// in a transaction that has only read: another program commits at once.
TEST_F(StandinConnectionTest, AFailedQueryLeavesNoLockBehind) {
  TovSQLConnection reader, writer;
  Logon(reader);
  Logon(writer);
  TovSQLQuery exec(&writer);
  for (const char* sql : {"CREATE SCHEMA S1", "CREATE TABLE S1.T (ID INTEGER NOT NULL)", "INSERT INTO S1.T VALUES (1)"}) {
    exec.SetSQL(sql);
    exec.ExecSQL();
  }
  reader.BeginTrans();
  writer.BeginTrans();
  for (const bool keepPrepared : {false, true}) {
    for (const char* sql : {"SELECT ID / 0 FROM S1.T", "SELECT NOPE FROM S1.T"}) {
      SCOPED_TRACE(sql);
      TovSQLQuery q(&reader);
      q.SetKeepPrepared(keepPrepared);
      q.SetSQL(sql);
      EXPECT_THROW(q.OpenCursor(), EDatabaseError);
      exec.SetSQL("INSERT INTO S1.T VALUES (2)");
      EXPECT_EQ(exec.ExecSQL(), 1);
      EXPECT_NO_THROW(writer.CommitTrans());
      writer.BeginTrans();
    }
  }
}

}  // namespace

namespace {

// A query of a shape seen before is refused as itself: a sequence named by
// its values is checked for the user each time, whether or not a row
// takes its value.
TEST_F(StandinConnectionTest, AQueryOfAKeptShapeIsRefusedAsItself) {
  TovSQLConnection admin;
  Logon(admin);
  TovSQLQuery exec(&admin);
  for (const char* sql : {"CREATE USER OTHER WITH DBMS PASSWORD 'pw2' FOR USER", "CREATE SCHEMA S1",
                          "CREATE TABLE S1.T (ID INTEGER NOT NULL)", "INSERT INTO S1.T VALUES (1)",
                          "CREATE SEQUENCE S1.A INCREMENT BY 1 START WITH 1",
                          "CREATE SEQUENCE S1.B INCREMENT BY 1 START WITH 1", "GRANT SELECT ON S1.T TO OTHER",
                          "GRANT SELECT ON SEQUENCE S1.A TO OTHER"}) {
    exec.SetSQL(sql);
    exec.ExecSQL();
  }
  TovSQLConnection other;
  other.UserName = "OTHER";
  other.Password = "pw2";
  other.DataSource = "ORVTEST";
  other.Connect();
  const struct {
    const char* sql;
    bool refused;
  } cases[] = {
      {"SELECT S1.A.NEXTVAL AS N FROM S1.T WHERE ID = 0", false},
      {"SELECT S1.A.NEXTVAL AS N FROM S1.T WHERE ID = 0", false},
      {"SELECT S1.B.NEXTVAL AS N FROM S1.T WHERE ID = 0", true},
      {"SELECT S1.B.NEXTVAL AS N FROM S1.T WHERE ID = 0", true},
      {"SELECT ID FROM S1.T WHERE ID = 1", false},
      {"SELECT ID FROM S1.T WHERE ID = 2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const TCursorAnswer answer = OpenForCursor(other, c.sql, false);
    EXPECT_EQ(answer.error.find("S1.B") != std::string::npos, c.refused) << answer;
    EXPECT_EQ(answer, OpenForCursor(other, c.sql, true));
  }
  // The grants taken back: a query of a shape kept before is refused.
  exec.SetSQL("REVOKE SELECT ON SEQUENCE S1.A FROM OTHER");
  exec.ExecSQL();
  EXPECT_NE(OpenForCursor(other, "SELECT S1.A.NEXTVAL AS N FROM S1.T WHERE ID = 0", false).error.find("S1.A"),
            std::string::npos);
  exec.SetSQL("REVOKE SELECT ON S1.T FROM OTHER");
  exec.ExecSQL();
  EXPECT_NE(OpenForCursor(other, "SELECT ID FROM S1.T WHERE ID = 3", false).error, "");
}

}  // namespace
