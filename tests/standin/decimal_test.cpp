// A DECIMAL wider than a double keeps every digit: written as a literal or
// bound as text, read back as written, compared and ordered by value, and
// refused beyond its precision as before.
#include <gtest/gtest.h>

#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>

#include <map>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/session/standin.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class WideDecimals : public ::testing::Test {
 protected:
  void SetUp() override {
    odbc_.CreateStandin("ADMIN", "secret");
    session_ = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    for (const char* sql : {"CREATE SCHEMA M", "CREATE TABLE M.MONEY (K INTEGER, \"AMOUNT\" DECIMAL(31,10))"})
      testing_odbc::RunDdl(*session_, sql);
  }
  // Rows as the program reads them: through the session's cursor.
  Rows Read(const std::string& sql) {
    QSqlQuery query(session_->Database());
    query.setForwardOnly(true);
    if (!query.exec(QString::fromStdString(session_->Rewrite(sql)))) throw platform::SqlError(session_->ErrorText(query));
    std::unique_ptr<platform::SqlRowCursor> cursor = session_->OpenCursor(std::move(query));
    Rows rows;
    for (std::vector<platform::SqlTextValue> values; cursor->Next(values);) {
      std::vector<std::string>& row = rows.emplace_back();
      for (const platform::SqlTextValue& v : values) row.push_back(v.value_or("NULL"));
    }
    return rows;
  }
  std::string Run(const std::string& sql) {
    try {
      testing_odbc::RunDdl(*session_, sql);
    } catch (const platform::SqlError& e) {
      return e.what();
    }
    return "";
  }

  testing_odbc::OdbcFixture odbc_;
  std::unique_ptr<platform::SqlSession> session_;
};

TEST_F(WideDecimals, KeptDigitForDigitOrderedByValueAndRefusedBeyondTheirPrecision) {
  struct Case {
    const char* written;
    const char* kept;  // empty: refused with `refusal`
    const char* refusal;
  };
  const Case cases[] = {
      {"123456789012345678901.1234567891", "123456789012345678901.1234567891", ""},
      {"999999999999999999999.9999999999", "999999999999999999999.9999999999", ""},  // the largest
      {"-999999999999999999999.9999999999", "-999999999999999999999.9999999999", ""},
      {"0.0000000001", "0.0000000001", ""},
      {"-0.00000000005", "-0.0000000001", ""},  // rounded half away from zero
      {"'000100.2500'", "100.25", ""},           // a text, as a program binds it
      {"1E20", "100000000000000000000", ""},
      {"0", "0", ""},
      {"1000000000000000000000", "", "JYP5016E"},            // 22 digits before the point
      {"999999999999999999999.99999999995", "", "JYP5016E"},  // rounds to 22
      {"'12a'", "", "JYP5017E"},
  };
  int key = 0;
  std::map<std::string, std::string> refusals;
  for (const Case& c : cases) {
    const std::string insert = "INSERT INTO M.MONEY VALUES (" + std::to_string(++key) + ", " + c.written + ")";
    const std::string refused = Run(insert);
    if (*c.kept) {
      EXPECT_EQ(refused, "") << c.written;
      EXPECT_EQ(Read("SELECT AMOUNT FROM M.MONEY WHERE K = " + std::to_string(key)), (Rows{{c.kept}})) << c.written;
    } else {
      EXPECT_NE(refused.find(c.refusal), std::string::npos) << c.written << ": " << refused;
      refusals[c.written] = refused;
    }
  }
  // Refused alike once an UPDATE has made the table's update checks, which
  // then see the rounding's write as well.
  ASSERT_EQ(Run("UPDATE M.MONEY SET K = K WHERE K = 0"), "");
  for (const auto& [written, refused] : refusals)
    EXPECT_EQ(Run("INSERT INTO M.MONEY VALUES (" + std::to_string(++key) + ", " + written + ")"), refused) << written;
  EXPECT_EQ(Read("SELECT AMOUNT FROM M.MONEY ORDER BY AMOUNT"),
            (Rows{{"-999999999999999999999.9999999999"},
                  {"-0.0000000001"},
                  {"0"},
                  {"0.0000000001"},
                  {"100.25"},
                  {"100000000000000000000"},
                  {"123456789012345678901.1234567891"},
                  {"999999999999999999999.9999999999"}}));
  // Compared with a literal or a bound text by value, digit for digit.
  EXPECT_EQ(Read("SELECT K FROM M.MONEY WHERE AMOUNT = 123456789012345678901.12345678910"), (Rows{{"1"}}));
  EXPECT_EQ(Read("SELECT COUNT(*) FROM M.MONEY WHERE AMOUNT > 999999999999999999999.9999999998"), (Rows{{"1"}}));
  EXPECT_EQ(Read("SELECT COUNT(*) FROM M.MONEY WHERE AMOUNT BETWEEN -1 AND 100.25"), (Rows{{"4"}}));
  EXPECT_EQ(Read("SELECT MIN(AMOUNT), MAX(AMOUNT) FROM M.MONEY"),
            (Rows{{"-999999999999999999999.9999999999", "999999999999999999999.9999999999"}}));
  QSqlQuery bound(session_->Database());
  ASSERT_TRUE(bound.prepare(QString::fromStdString(session_->Rewrite("SELECT K FROM M.MONEY WHERE AMOUNT = ?"))));
  bound.addBindValue(QStringLiteral("-999999999999999999999.9999999999"));
  ASSERT_TRUE(bound.exec() && bound.next());
  EXPECT_EQ(bound.value(0).toInt(), 3);
  // The catalogue and the result's field describe the column as declared.
  EXPECT_EQ(testing_odbc::DirectQuery(*session_,
                                      "SELECT DATA_TYPE, NUMERIC_PRECISION, NUMERIC_SCALE FROM RDBII_SYSTEM.RDBII_COLUMN "
                                      "WHERE COLUMN_NAME = 'AMOUNT'"),
            (Rows{{"DE", "31", "10"}}));
}

// SUM and AVG add such numbers exactly, as an aggregate, per group and
// over a row and the one before it, whatever order the rows come in; over integers and
// doubles they answer as before.
// The desktop program runs in the user's locale, whose decimal point may be
// a comma: a narrow result of an exact sum, a rounding or a second's
// fraction keeps its fraction there too.
TEST_F(WideDecimals, NarrowResultsKeepTheirFractionInALocaleWritingACommaForThePoint) {
  constexpr char kCommaLocale[] = "de_DE.UTF-8";
  QTemporaryDir locales;
  QProcess make;
  make.start("localedef", {"-i", "de_DE", "-f", "UTF-8", locales.filePath(kCommaLocale)});
  if (!make.waitForFinished() || make.exitCode() != 0) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  setenv("LOCPATH", locales.path().toLocal8Bit().constData(), 1);
  const auto restore = qScopeGuard([] {
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
  });
  ASSERT_NE(std::setlocale(LC_NUMERIC, kCommaLocale), nullptr);
  ASSERT_EQ(std::strtod("1.5", nullptr), 1.0);  // the C library's reading there
  for (const char* sql : {"CREATE TABLE M.SMALL (K INTEGER, AMOUNT DECIMAL(5,2), AT TIMESTAMP)",
                          "INSERT INTO M.SMALL VALUES (1, 1.25, TIMESTAMP '2026-01-02 03:04:05.5')",
                          "INSERT INTO M.SMALL VALUES (2, 0.5, TIMESTAMP '2026-01-02 03:04:06')"})
    ASSERT_EQ(Run(sql), "") << sql;
  const std::pair<const char*, Rows> cases[] = {
      {"SELECT SUM(AMOUNT) FROM M.SMALL", {{"1.75"}}},
      {"SELECT ROUND(AMOUNT, 1) FROM M.SMALL WHERE K = 1", {{"1.3"}}},
      {"SELECT EXTRACT(SECOND FROM AT) FROM M.SMALL ORDER BY K", {{"5.5"}, {"6"}}},
  };
  for (const auto& [sql, rows] : cases) EXPECT_EQ(Read(sql), rows) << sql;
}

TEST_F(WideDecimals, SumsKeepEveryDigit) {
  for (const char* sql : {"INSERT INTO M.MONEY VALUES (1, 123456789012345678901.1234567891)",
                          "INSERT INTO M.MONEY VALUES (1, 0.0000000009)", "INSERT INTO M.MONEY VALUES (2, 0.1)",
                          "INSERT INTO M.MONEY VALUES (2, 0.2)", "INSERT INTO M.MONEY VALUES (3, -999999999999999999999.9999999999)",
                          "INSERT INTO M.MONEY VALUES (3, 999999999999999999999.9999999999)",
                          "INSERT INTO M.MONEY VALUES (4, NULL)", "INSERT INTO M.MONEY VALUES (5, 7)",
                          "CREATE TABLE M.PLAIN (I INTEGER, D DOUBLE PRECISION)",
                          "INSERT INTO M.PLAIN VALUES (2147483647, 0.5)", "INSERT INTO M.PLAIN VALUES (1, 0.25)"})
    ASSERT_EQ(Run(sql), "") << sql;
  const struct {
    const char* sql;
    Rows rows;
  } cases[] = {
      {"SELECT K, SUM(AMOUNT) FROM M.MONEY GROUP BY K ORDER BY K",
       {{"1", "123456789012345678901.12345679"}, {"2", "0.3"}, {"3", "0"}, {"4", "NULL"}, {"5", "7"}}},
      {"SELECT SUM(AMOUNT) FROM M.MONEY", {{"123456789012345678908.42345679"}}},
      {"SELECT SUM(AMOUNT) FROM M.MONEY WHERE K = 9", {{"NULL"}}},
      {"SELECT W.K, (SELECT SUM(P.AMOUNT) FROM M.MONEY P WHERE P.K IN (1, 5) AND (P.K < W.K OR P.K = W.K AND P.AMOUNT <= W.AMOUNT) "
       "AND (SELECT COUNT(*) FROM M.MONEY Q WHERE Q.K IN (1, 5) AND (Q.K > P.K OR Q.K = P.K AND Q.AMOUNT > P.AMOUNT) "
       "AND (Q.K < W.K OR Q.K = W.K AND Q.AMOUNT <= W.AMOUNT)) <= 1) FROM M.MONEY W "
       "WHERE W.K IN (1, 5) ORDER BY W.K, W.AMOUNT",
       {{"1", "0.0000000009"}, {"1", "123456789012345678901.12345679"}, {"5", "123456789012345678908.1234567891"}}},
      {"SELECT SUM(D) FROM M.PLAIN", {{"0.75"}}},
      // A sum of INTEGER values is one: past its range, of them as DECIMAL.
      {"SELECT SUM(CAST(I AS DECIMAL(11))) FROM M.PLAIN", {{"2147483648"}}},
      // AVG: the exact sum over the count, 31 digits cut toward zero.
      {"SELECT K, AVG(AMOUNT) FROM M.MONEY GROUP BY K ORDER BY K",
       {{"1", "61728394506172839450.561728395"}, {"2", "0.15"}, {"3", "0"}, {"4", "NULL"}, {"5", "7"}}},
      {"SELECT AVG(AMOUNT) FROM M.MONEY", {{"17636684144620811272.63192239857"}}},
      {"SELECT AVG(AMOUNT) FROM M.MONEY WHERE K IN (2, 5)", {{"2.433333333333333333333333333333"}}},
      {"SELECT W.K, (SELECT AVG(P.AMOUNT) FROM M.MONEY P WHERE P.K IN (1, 5) AND (P.K < W.K OR P.K = W.K AND P.AMOUNT <= W.AMOUNT) "
       "AND (SELECT COUNT(*) FROM M.MONEY Q WHERE Q.K IN (1, 5) AND (Q.K > P.K OR Q.K = P.K AND Q.AMOUNT > P.AMOUNT) "
       "AND (Q.K < W.K OR Q.K = W.K AND Q.AMOUNT <= W.AMOUNT)) <= 1) FROM M.MONEY W "
       "WHERE W.K IN (1, 5) ORDER BY W.K, W.AMOUNT",
       {{"1", "0.0000000009"}, {"1", "61728394506172839450.561728395"}, {"5", "61728394506172839454.06172839455"}}},
      // Compared and ordered by value: a text would pass every number.
      {"SELECT K FROM M.MONEY GROUP BY K HAVING AVG(AMOUNT) > 5 ORDER BY AVG(AMOUNT) DESC", {{"1"}, {"5"}}},
      {"SELECT AVG(D), AVG(I) FROM M.PLAIN", {{"0.375", "1073741824"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.sql), c.rows) << c.sql;
}

// Integers past 64 bits are summed exactly too, as an aggregate and over
// each row and the one before it.
TEST_F(WideDecimals, SumsOfIntegersPast64BitsAreExact) {
  for (const char* sql :
       {"CREATE TABLE M.BIG (K INTEGER, N DECIMAL(19))", "INSERT INTO M.BIG VALUES (1, 9000000000000000000)",
        "INSERT INTO M.BIG VALUES (2, 9000000000000000001)", "INSERT INTO M.BIG VALUES (3, -9000000000000000000)",
        "INSERT INTO M.BIG VALUES (4, 5)"})
    ASSERT_EQ(Run(sql), "") << sql;
  const struct {
    const char* sql;
    Rows rows;
  } cases[] = {
      {"SELECT SUM(N) FROM M.BIG WHERE K < 3", {{"18000000000000000001"}}},
      {"SELECT SUM(N) FROM M.BIG", {{"9000000000000000006"}}},
      {"SELECT SUM(X) FROM (SELECT 9223372036854775807 AS X FROM M.BIG)", {{"36893488147419103228"}}},
      {"SELECT K, (SELECT SUM(P.N) FROM M.BIG P WHERE P.K BETWEEN B.K - 1 AND B.K) FROM M.BIG B ORDER BY K",
       {{"1", "9000000000000000000"}, {"2", "18000000000000000001"}, {"3", "1"}, {"4", "-8999999999999999995"}}},
      {"SELECT AVG(N) FROM M.BIG WHERE K < 3", {{"9000000000000000000.5"}}},
      {"SELECT K, (SELECT AVG(P.N) FROM M.BIG P WHERE P.K BETWEEN B.K - 1 AND B.K) FROM M.BIG B ORDER BY K",
       {{"1", "9000000000000000000"}, {"2", "9000000000000000000.5"}, {"3", "0.5"}, {"4", "-4499999999999999997.5"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.sql), c.rows) << c.sql;
}

// The numeric functions a server answers exactly are exact over such
// numbers, compared and ordered by value and stored digit for digit; those
// that answer a double are refused rather than round them.
TEST_F(WideDecimals, FunctionsAreExactOrRefused) {
  for (const char* sql : {"INSERT INTO M.MONEY VALUES (1, 123456789012345678901.5)",
                          "INSERT INTO M.MONEY VALUES (2, -123456789012345678901.5)",
                          "INSERT INTO M.MONEY VALUES (3, 7)"})
    ASSERT_EQ(Run(sql), "") << sql;
  const struct {
    const char* sql;
    Rows rows;
  } cases[] = {
      {"SELECT K, FLOOR(AMOUNT), CEIL(AMOUNT), CEILING(AMOUNT), TRUNC(AMOUNT), SIGN(AMOUNT) FROM M.MONEY ORDER BY K",
       {{"1", "123456789012345678901", "123456789012345678902", "123456789012345678902", "123456789012345678901", "1"},
        {"2", "-123456789012345678902", "-123456789012345678901", "-123456789012345678901", "-123456789012345678901",
         "-1"},
        {"3", "7", "7", "7", "7", "1"}}},
      {"SELECT K, MOD(AMOUNT, 1000), MOD(AMOUNT, NULL) FROM M.MONEY ORDER BY K",
       {{"1", "901.5", "NULL"}, {"2", "-901.5", "NULL"}, {"3", "7", "NULL"}}},
      {"SELECT K FROM M.MONEY WHERE FLOOR(AMOUNT) > 10 ORDER BY FLOOR(AMOUNT)", {{"1"}}},
      // A CAST to a DECIMAL wider than a double: every digit, the scale's rounding.
      {"SELECT K, CAST(AMOUNT AS DECIMAL(31,10)), CAST(AMOUNT AS NUMERIC(22, 0)), "
       "CAST('-98765432109876543210.987' AS DECIMAL(31,2)) FROM M.MONEY ORDER BY K",
       {{"1", "123456789012345678901.5", "123456789012345678902", "-98765432109876543210.99"},
        {"2", "-123456789012345678901.5", "-123456789012345678902", "-98765432109876543210.99"},
        {"3", "7", "7", "-98765432109876543210.99"}}},
      {"SELECT K FROM M.MONEY WHERE CAST(AMOUNT AS DECIMAL(30,1)) > 10 ORDER BY CAST(AMOUNT AS DECIMAL(30,1)) DESC",
       {{"1"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.sql), c.rows) << c.sql;
  // Too narrow a CAST, or a text that is no number, is refused.
  for (const auto& [sql, code] : {std::pair{"SELECT CAST(AMOUNT AS DECIMAL(20,0)) FROM M.MONEY", "JYP5024E"},
                                  std::pair{"SELECT CAST('1e5x' AS DECIMAL(20,0)) FROM M.MONEY", "JYP5021E"}}) {
    const std::string refused = Run(sql);
    EXPECT_NE(refused.find(code), std::string::npos) << sql << ": " << refused;
  }
  ASSERT_EQ(Run("UPDATE M.MONEY SET AMOUNT = FLOOR(AMOUNT) + 0.25 WHERE K = 1"), "");
  for (const char* sql : {"SELECT SQRT(AMOUNT) FROM M.MONEY", "UPDATE M.MONEY SET AMOUNT = POWER(AMOUNT, 1)",
                          "SELECT EXP(AMOUNT) FROM M.MONEY", "SELECT K FROM M.MONEY WHERE LN(AMOUNT) > 1"}) {
    const std::string refused = Run(sql);
    EXPECT_NE(refused.find("JYP5023E"), std::string::npos) << sql << ": " << refused;
  }
  EXPECT_EQ(Read("SELECT AMOUNT FROM M.MONEY ORDER BY K"),
            (Rows{{"123456789012345678901.25"}, {"-123456789012345678901.5"}, {"7"}}));
}

// A sign apart from the digits, or before parentheses, is the literal's:
// the value is kept digit for digit and compared as written.
TEST_F(WideDecimals, ASignApartFromTheDigitsIsTheLiterals) {
  const struct {
    const char* written;
    const char* kept;
  } cases[] = {
      {"- 123456789012345678901.1234567891", "-123456789012345678901.1234567891"},
      {"-(123456789012345678902.1234567891)", "-123456789012345678902.1234567891"},
      {"- ( 123456789012345678903.5 )", "-123456789012345678903.5"},
      {"-(-(123456789012345678904.25))", "123456789012345678904.25"},
      {"+ 123456789012345678905.75", "123456789012345678905.75"},
  };
  int key = 0;
  for (const auto& c : cases) {
    const std::string k = std::to_string(++key);
    ASSERT_EQ(Run("INSERT INTO M.MONEY VALUES (" + k + ", " + c.written + ")"), "") << c.written;
    EXPECT_EQ(Read("SELECT AMOUNT FROM M.MONEY WHERE K = " + k), (Rows{{c.kept}})) << c.written;
    EXPECT_EQ(Read("SELECT K FROM M.MONEY WHERE AMOUNT = " + std::string(c.written)), (Rows{{k}})) << c.written;
  }
}

// Arithmetic over a wide value is done digit for digit wherever it is
// stored or read; a text that is no number is refused, and a result its
// column cannot hold too, never stored rounded.
TEST_F(WideDecimals, ArithmeticIsExactOrRefused) {
  for (const char* sql : {"CREATE TABLE M.LEDGER (K INTEGER, N DECIMAL(31,2), T VARCHAR(10))",
                          "INSERT INTO M.LEDGER VALUES (1, 12345678901234567890.12, 'abc')",
                          "INSERT INTO M.LEDGER VALUES (2, -5, '7')"})
    ASSERT_EQ(Run(sql), "") << sql;
  const struct {
    const char* set;  // the UPDATE's assignment of row 1
    const char* kept;  // empty: refused with `refusal`, the row as it was
    const char* refusal;
  } cases[] = {
      {"N = N + 100", "12345678901234567990.12", ""},
      {"N = 100 + N - 0.01", "12345678901234568090.11", ""},
      {"N = N * 3", "37037036703703704270.33", ""},
      {"N = N / 4", "9259259175925926067.58", ""},  // rounded to the column's scale
      {"N = -N", "-9259259175925926067.58", ""},
      {"N = (N - 1) * -2 + 0.5", "18518518351851852137.66", ""},
      {"N = N + T", "", "JYP9131E"},
      {"N = N * 1000000000000", "", "JYP5016E"},
      {"N = N + (SELECT N FROM M.LEDGER WHERE K = 2)", "18518518351851852132.66", ""},
  };
  for (const auto& c : cases) {
    const std::string before = Read("SELECT N FROM M.LEDGER WHERE K = 1")[0][0];
    const std::string refused = Run(std::string("UPDATE M.LEDGER SET ") + c.set + " WHERE K = 1");
    const std::string kept = Read("SELECT N FROM M.LEDGER WHERE K = 1")[0][0];
    if (*c.kept) {
      EXPECT_EQ(refused, "") << c.set;
      EXPECT_EQ(kept, c.kept) << c.set;
    } else {
      EXPECT_NE(refused.find(c.refusal), std::string::npos) << c.set << ": " << refused;
      EXPECT_EQ(kept, before) << c.set;
    }
  }
  // Read, inserted from a query and named as written.
  EXPECT_EQ(Read("SELECT N * 2 + 1, N / 7, K + 1 FROM M.LEDGER WHERE K = 1"),
            (Rows{{"37037036703703704266.32", "2645502621693121733.237142857142", "2"}}));
  EXPECT_EQ(Read("SELECT ABS(-N), ROUND(N, 1), ROUND(N) FROM M.LEDGER WHERE K = 1"),
            (Rows{{"18518518351851852132.66", "18518518351851852132.7", "18518518351851852133"}}));
  EXPECT_EQ(Read("SELECT 123456789012345678901 + 1, - 99999999999999999999 - 1 FROM M.LEDGER WHERE K = 2"),
            (Rows{{"123456789012345678902", "-100000000000000000000"}}));
  ASSERT_EQ(Run("INSERT INTO M.LEDGER (K, N) SELECT K + 10, N - 0.02 FROM M.LEDGER WHERE K = 1"), "");
  EXPECT_EQ(Read("SELECT N FROM M.LEDGER WHERE K = 11"), (Rows{{"18518518351851852132.64"}}));
  QSqlQuery named(session_->Database());
  ASSERT_TRUE(named.exec(QString::fromStdString(session_->Rewrite("SELECT N + 1, N AS M FROM M.LEDGER"))));
  EXPECT_EQ(named.record().fieldName(0), QStringLiteral("N + 1"));
  EXPECT_EQ(named.record().fieldName(1), QStringLiteral("M"));
}

// COALESCE, NVL, CASE, subqueries and aggregates over a wide column compare
// and order as the numbers do, not as their texts.
TEST_F(WideDecimals, ExpressionsOverWideValuesCompareAndOrderAsNumbers) {
  for (const char* sql : {"CREATE TABLE M.W (K INTEGER, W DECIMAL(20,2))", "INSERT INTO M.W VALUES (1, -5)",
                          "INSERT INTO M.W VALUES (2, 9)", "INSERT INTO M.W VALUES (3, 10)",
                          "INSERT INTO M.W VALUES (4, 100)", "INSERT INTO M.W VALUES (5, NULL)"})
    ASSERT_EQ(Run(sql), "") << sql;
  const struct {
    const char* sql;
    Rows rows;
  } cases[] = {
      {"SELECT K FROM M.W WHERE COALESCE(W, 0) > 50", {{"4"}}},
      {"SELECT K FROM M.W WHERE NVL(W, 0) > 50", {{"4"}}},
      {"SELECT K FROM M.W WHERE COALESCE(W, 0) BETWEEN -6 AND 9.5 ORDER BY K", {{"1"}, {"2"}, {"5"}}},
      {"SELECT K FROM M.W WHERE CASE WHEN K > 0 THEN W END > 50", {{"4"}}},
      {"SELECT K FROM M.W X WHERE (SELECT W FROM M.W Y WHERE Y.K = X.K) > 50", {{"4"}}},
      {"SELECT K FROM M.W ORDER BY COALESCE(W, 0)", {{"1"}, {"5"}, {"2"}, {"3"}, {"4"}}},
      {"SELECT K FROM M.W ORDER BY NVL(W, 0) DESC", {{"4"}, {"3"}, {"2"}, {"5"}, {"1"}}},
      {"SELECT COALESCE(W, 0) AS C FROM M.W ORDER BY C", {{"-5"}, {"0"}, {"9"}, {"10"}, {"100"}}},
      {"SELECT COALESCE(W, 0) FROM M.W ORDER BY 1 DESC", {{"100"}, {"10"}, {"9"}, {"0"}, {"-5"}}},
      {"SELECT MAX(COALESCE(W, 0)), MIN(NVL(W, 0)) FROM M.W", {{"100", "-5"}}},
      {"SELECT MAX(CASE WHEN K < 4 THEN W ELSE 0 END) FROM M.W", {{"10"}}},
      {"SELECT COUNT(*) FROM M.W HAVING MAX(W) > 50", {{"5"}}},
      {"SELECT K FROM M.W WHERE W + 1 > 50", {{"4"}}},
      {"SELECT K FROM M.W ORDER BY -W", {{"5"}, {"4"}, {"3"}, {"2"}, {"1"}}},
      {"SELECT K FROM M.W WHERE (SELECT SUM(W) FROM M.W) > 100 AND K = 1", {{"1"}}},
      {"SELECT SUM(W) / COUNT(W), MAX(W) - MIN(W) FROM M.W", {{"28.5", "105"}}},
      {"SELECT K FROM M.W WHERE ABS(W) < 9.5 ORDER BY K", {{"1"}, {"2"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.sql), c.rows) << c.sql;
  QSqlQuery named(session_->Database());
  ASSERT_TRUE(named.exec(QString::fromStdString(session_->Rewrite("SELECT COALESCE(W, 0), K FROM M.W"))));
  EXPECT_EQ(named.record().fieldName(0), QStringLiteral("COALESCE(W, 0)"));
}

// A file whose wide column SQLite keeps as a number (made while such a
// column was declared wrongly) refuses the value it cannot keep exact, and
// the program lives.
TEST_F(WideDecimals, AColumnThatCannotKeepTheTextRefusesInsteadOfRefittingWithoutEnd) {
  ASSERT_EQ(Run("CREATE TABLE M.OLD (K INTEGER, W DECIMAL(31,2))"), "");
  testing_odbc::DirectQuery(*session_, "DROP TABLE M.OLD");
  testing_odbc::DirectQuery(*session_, "CREATE TABLE M.OLD (K INTEGER, W NUMERIC(31,2))");
  const std::string refused = Run("INSERT INTO M.OLD VALUES (1, 12345678901234567890.12)");
  EXPECT_NE(refused.find("JYP5017E"), std::string::npos) << refused;
  // The same once an UPDATE has made the table's update checks.
  ASSERT_EQ(Run("UPDATE M.OLD SET K = 2"), "");
  EXPECT_EQ(Run("INSERT INTO M.OLD VALUES (1, 12345678901234567890.12)"), refused);
  EXPECT_EQ(Read("SELECT COUNT(*) FROM M.OLD"), (Rows{{"0"}}));
}

// A table made from a query has the types of the columns it copies, from
// a table, another schema's view or a WITH over it: the catalogue describes them as
// the source's, and wide decimals stay exact, compared and ordered by
// value. A column of no type (an expression) is refused, nothing made.
TEST_F(WideDecimals, TableMadeFromAQueryKeepsTheTypesItCopies) {
  for (const char* sql : {"CREATE TABLE M.SRC (A INTEGER, W DECIMAL(31,2), D DECIMAL(10,2), C CHAR(5))",
                          "INSERT INTO M.SRC VALUES (1, 12345678901234567890123456789.01, 12345678.91, 'ab')",
                          "INSERT INTO M.SRC VALUES (2, 9, -5.5, 'xyz')", "INSERT INTO M.SRC VALUES (3, -5, 100, 'q')",
                          "INSERT INTO M.SRC VALUES (4, 100, 0.01, NULL)", "CREATE SCHEMA N",
                          "CREATE VIEW N.V AS SELECT A, W, D, C FROM M.SRC"})
    ASSERT_EQ(Run(sql), "") << sql;
  const auto catalogued = [this](const std::string& sql) { return testing_odbc::DirectQuery(*session_, sql); };
  const auto columnsOf = [&](const std::string& table) {
    return catalogued(
        "SELECT C.COLUMN_NAME, C.DATA_TYPE, C.CHAR_MAX_LENGTH, C.NUMERIC_PRECISION, C.NUMERIC_SCALE FROM "
        "RDBII_SYSTEM.RDBII_COLUMN C JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = C.TABLE_CODE WHERE "
        "T.SCHEMA_NAME = 'M' AND T.TABLE_NAME = '" + table + "' ORDER BY C.ORDINAL_POSITION");
  };
  // What the clauses of a CREATE TABLE leave in the catalogue, named by
  // position so that two tables compare.
  const auto clausesOf = [&](const std::string& table) {
    const auto named = [&](const std::string& at) {
      return at + "SCHEMA_NAME = 'M' AND " + at + "TABLE_NAME = '" + table + "'";
    };
    return catalogued(
        "SELECT T.TABLE_TYPE, X.TABLE_TYPE, X.DBSPACE_NAME, K.COMMENT_TYPE, C.ORDINAL_POSITION, K.COMMENT_VALUE, "
        "(SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_DSI_STATUS WHERE " + named("") + "), "
        "(SELECT GROUP_CONCAT(SPACE_NAME || ' ' || USERS) FROM RDBII_SYSTEM.STANDIN_TEMPORARY_SPACE WHERE " + named("") +
        ") FROM RDBII_SYSTEM.RDBII_TABLE T JOIN RDBII_SYSTEM.RDBII_TABLE_EX X ON X.TABLE_CODE = T.TABLE_CODE "
        "LEFT JOIN RDBII_SYSTEM.RDBII_COMMENT K ON K.TABLE_CODE = T.TABLE_CODE LEFT JOIN RDBII_SYSTEM.RDBII_COLUMN C "
        "ON C.TABLE_CODE = K.TABLE_CODE AND C.COLUMN_CODE = K.COLUMN_CODE WHERE " + named("T.") + " ORDER BY 4, 5");
  };
  const Rows source = columnsOf("SRC");
  ASSERT_EQ(source.size(), 4u);
  const Rows values = Read("SELECT A, W, D, C FROM M.SRC ORDER BY A");
  const char* const copied = "SELECT A, W, D, C FROM M.SRC";
  const char* const declared = "(A INTEGER, W DECIMAL(31,2), D DECIMAL(10,2), C CHAR(5))";
  const struct {
    const char* table;
    std::string create;  // up to the query
    const char* from;
    std::vector<std::string> names;  // the columns' as made
    std::string plain;  // a CREATE TABLE of the same clauses, or none
  } cases[] = {
      {"COPY", "", copied, {"A", "W", "D", "C"}, ""},
      {"FROMVIEW", "", "SELECT A, W, D, C FROM N.V", {"A", "W", "D", "C"}, ""},
      {"FROMWITH", "", "WITH Q AS (SELECT * FROM N.V) SELECT A, W, D, C FROM Q", {"A", "W", "D", "C"}, ""},
      {"LISTED", " (K, \"amt\", dd, CC)", copied, {"K", "amt", "DD", "CC"}, ""},
      {"NOTED", " (K COMMENT 'key', AMT, DD COMMENT 'd', CC) COMMENT 'copy'", copied, {"K", "AMT", "DD", "CC"},
       "(K INTEGER COMMENT 'key', AMT DECIMAL(31,2), DD DECIMAL(10,2) COMMENT 'd', CC CHAR(5)) COMMENT 'copy'"},
      {"PLACED", " ON DBSPACE1", copied, {"A", "W", "D", "C"}, std::string(declared) + " ON DBSPACE1"},
      {"KEPT", " COMMENT 'tmp' ON COMMIT PRESERVE ROWS ON DBSPACE1 5", copied, {"A", "W", "D", "C"},
       std::string(declared) + " COMMENT 'tmp' ON COMMIT PRESERVE ROWS ON DBSPACE1 5"},
  };
  for (const auto& c : cases) {
    const std::string table = std::string("M.") + c.table;
    const bool temporary = c.create.find("COMMIT") != std::string::npos;
    const std::string head = temporary ? "CREATE GLOBAL TEMPORARY TABLE " : "CREATE TABLE ";
    ASSERT_EQ(Run(head + table + c.create + " AS " + c.from), "") << c.table;
    Rows renamed = source;
    for (size_t i = 0; i < renamed.size(); ++i) renamed[i][0] = c.names[i];
    EXPECT_EQ(columnsOf(c.table), renamed) << c.table;
    if (!c.plain.empty()) {
      ASSERT_EQ(Run(head + table + "_P " + c.plain), "") << c.table;
      EXPECT_EQ(clausesOf(c.table), clausesOf(c.table + std::string("_P"))) << c.table;
      EXPECT_NE(clausesOf(c.table), clausesOf("COPY")) << c.table;
    }
    std::vector<std::string> n;
    for (const std::string& name : c.names) n.push_back('"' + name + '"');
    EXPECT_EQ(Read("SELECT " + n[0] + ", " + n[1] + ", " + n[2] + ", " + n[3] + " FROM " + table + " ORDER BY " + n[0]),
              values)
        << c.table;
    EXPECT_EQ(Read("SELECT " + n[0] + " FROM " + table + " ORDER BY " + n[1]), (Rows{{"3"}, {"2"}, {"4"}, {"1"}}))
        << c.table;
    EXPECT_EQ(Read("SELECT " + n[0] + " FROM " + table + " WHERE " + n[1] + " > 10 ORDER BY " + n[0]),
              (Rows{{"1"}, {"4"}}))
        << c.table;
    EXPECT_EQ(Read("SELECT MAX(" + n[1] + ") FROM " + table), (Rows{{"12345678901234567890123456789.01"}})) << c.table;
    EXPECT_EQ(Read("SELECT MIN(" + n[2] + "), MAX(" + n[3] + ") FROM " + table),
              Read("SELECT MIN(D), MAX(C) FROM M.SRC"))
        << c.table;
  }
  // Made once: the second is refused in the stand-in's words, the first kept.
  EXPECT_NE(Run("CREATE TABLE M.COPY AS SELECT A FROM M.SRC").find("JYP9028E"), std::string::npos);
  EXPECT_EQ(Read("SELECT COUNT(*), MAX(W) FROM M.COPY"), (Rows{{"4", "12345678901234567890123456789.01"}}));
  // The rows are picked and computed as the same query picks them.
  ASSERT_EQ(Run("CREATE TABLE M.BIG AS SELECT A, W FROM M.SRC WHERE COALESCE(W, 0) > 50 AND W + 0.01 <> 100"), "");
  EXPECT_EQ(Read("SELECT A FROM M.BIG ORDER BY A"), (Rows{{"1"}, {"4"}}));
  // Refused in the stand-in's words, with nothing made.
  const struct {
    const char* sql;
    const char* code;
  } refusals[] = {
      {"CREATE TABLE M.E AS SELECT A, A + 1 FROM M.SRC", "JYP9073E"},
      {"CREATE TABLE M.E AS SELECT 1 AS X", "JYP9073E"},
      {"CREATE TABLE M.E AS SELECT name FROM sqlite_master", "JYP7202E"},
      {"CREATE TABLE M.E (X, Y) AS SELECT A, W, D FROM M.SRC", "JYP9052E"},
      {"CREATE TABLE M.E (X, Y, Z) AS SELECT A, W FROM M.SRC", "JYP9052E"},
      {"CREATE TABLE M.E (X INTEGER, Y) AS SELECT A, W FROM M.SRC", "JYP9010E"},
      {"CREATE TABLE M.E (X, X) AS SELECT A, W FROM M.SRC", "JYP9033E"},
      {"CREATE TABLE M.E PLACED AS SELECT A FROM M.SRC", "JYP9010E"},
      {"CREATE TABLE M.E AS SELECT A FROM M.SRC ON DBSPACE1", "JYP9010E"},
      {"CREATE TABLE M.E ON NOSPACE AS SELECT A FROM M.SRC", "データベーススペースが存在しません"},
      {"CREATE GLOBAL TEMPORARY TABLE M.E AS SELECT A FROM M.SRC", "JYP9067E 一時表"},
  };
  for (const auto& r : refusals) {
    const std::string message = Run(r.sql);
    EXPECT_NE(message.find(r.code), std::string::npos) << r.sql << ": " << message;
    EXPECT_EQ(catalogued("SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_NAME = 'E'"), (Rows{{"0"}}));
    EXPECT_NE(Run("SELECT * FROM M.E"), "") << r.sql;
  }
}

// A division or remainder by zero is refused, as a server refuses it,
// whatever its operands and wherever it stands; NULL by zero stays NULL,
// and by anything else it answers as before: integer division of integers,
// exact quotients of exact numbers.
TEST_F(WideDecimals, DivisionByZeroIsRefused) {
  for (const char* sql : {"CREATE TABLE M.D (K INTEGER, I INTEGER, F DOUBLE PRECISION, N DECIMAL(31,2))",
                          "INSERT INTO M.D VALUES (1, 7, 7.5, 12345678901234567890.12)",
                          "INSERT INTO M.D VALUES (2, NULL, NULL, NULL)",
                          "CREATE VIEW M.DV AS SELECT K, I / (K - 1) AS Q, I / 2 AS H FROM M.D", "CREATE SCHEMA X",
                          "CREATE VIEW X.XV AS SELECT K, N % (K - 1) AS R FROM M.D"})
    ASSERT_EQ(Run(sql), "") << sql;
  const char* const refused[] = {
      "SELECT 1/0",
      "SELECT 1 % 0",
      "SELECT I / 0 FROM M.D WHERE K = 1",
      "SELECT F / (I - I) FROM M.D WHERE K = 1",
      "SELECT N / 0 FROM M.D WHERE K = 1",
      "SELECT 7.0 / 0.0",
      "SELECT I % 0 FROM M.D WHERE K = 1",
      "SELECT MOD(I, 0) FROM M.D WHERE K = 1",
      "SELECT MOD(F, 0) FROM M.D WHERE K = 1",
      "SELECT MOD(N, 0) FROM M.D WHERE K = 1",
      "SELECT N % 0 FROM M.D WHERE K = 1",
      "SELECT COALESCE(I / 0, 1) FROM M.D WHERE K = 1",
      "SELECT CASE WHEN K = 1 THEN F / 0 END FROM M.D",
      "SELECT (SELECT N / 0 FROM M.D WHERE K = 1)",
      "SELECT K FROM M.D WHERE I / (K - 1) > 0",
      "INSERT INTO M.D (K, I) VALUES (3, 1 / 0)",
      "INSERT INTO M.D (K, I) SELECT 4, I / 0 FROM M.D WHERE K = 1",
      "DELETE FROM M.D WHERE N / 0 > 1",
      "UPDATE M.D SET I = I / (I - I)",
      "UPDATE M.D SET N = N / 0 WHERE K = 1",
      "UPDATE M.D SET F = F % 0 WHERE K = 1",
      "UPDATE M.D SET I = MOD(I, K - 1)",
      "SELECT Q FROM M.DV",
      "SELECT R FROM X.XV",
      "WITH W AS (SELECT Q FROM M.DV) SELECT * FROM W",
      "CREATE TABLE M.C AS SELECT K, I FROM M.D WHERE I / (K - 1) > 0",
  };
  const Rows rows = Read("SELECT K, I, F, N FROM M.D ORDER BY K");
  for (const char* sql : refused) {
    const std::string message = Run(sql);
    EXPECT_NE(message.find("JYP5025E"), std::string::npos) << sql << ": " << message;
    EXPECT_EQ(Read("SELECT K, I, F, N FROM M.D ORDER BY K"), rows) << sql;
  }
  // By anything but zero, and NULL by zero.
  const struct {
    const char* sql;
    Rows rows;
  } answered[] = {
      {"SELECT 7/2, 7.0/2, -7 / 2, 7 % 3, -7 % 3", {{"3", "3.5", "-3", "1", "-1"}}},
      {"SELECT I / 2, F / 2, N / 4, I % 4, N % 1000, MOD(I, 4) FROM M.D WHERE K = 1",
       {{"3", "3.75", "3086419725308641972.53", "3", "890.12", "3"}}},
      {"SELECT I / 0, F % 0, N / 0, MOD(I, 0), NULL / 0 FROM M.D WHERE K = 2", {{"NULL", "NULL", "NULL", "NULL", "NULL"}}},
      {"SELECT COALESCE(I / 2, 0), CASE WHEN K = 1 THEN F / 3 END FROM M.D WHERE K = 1", {{"3", "2.5"}}},
      {"SELECT '/' || CAST(K AS VARCHAR(4)) || '%', K /* 1/0 */ FROM M.D WHERE \"K\" = 1 -- 1/0", {{"/1%", "1"}}},
      {"SELECT H, Q FROM M.DV WHERE K = 2", {{"NULL", "NULL"}}},
      {"SELECT H FROM M.DV WHERE K = 1", {{"3"}}},
  };
  for (const auto& c : answered) EXPECT_EQ(Read(c.sql), c.rows) << c.sql;
  ASSERT_EQ(Run("UPDATE M.D SET I = I / 2, F = F % 2 WHERE K = 1"), "");
  EXPECT_EQ(Read("SELECT I, F FROM M.D WHERE K = 1"), (Rows{{"3", "1"}}));
  // An item of a select list is named as written.
  QSqlQuery named(session_->Database());
  ASSERT_TRUE(named.exec(
      QString::fromStdString(session_->Rewrite("SELECT 7/2, I % 2 X, (I / 1), I / 2 IS NULL, CAST(F AS INTEGER) FROM M.D"))));
  for (const char* name : {"7/2", "X", "(I / 1)", "I / 2 IS NULL", "CAST(F AS INTEGER)"})
    EXPECT_GE(named.record().indexOf(QString::fromUtf8(name)), 0) << name;
  // Another program reads the view of another schema alike.
  std::unique_ptr<platform::SqlSession> other = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  try {
    testing_odbc::RunDdl(*other, "SELECT R FROM X.XV");
    ADD_FAILURE() << "a division by zero through another program's view answered";
  } catch (const platform::SqlError& e) {
    EXPECT_NE(std::string(e.what()).find("JYP5025E"), std::string::npos) << e.what();
  }
  // The catalogue keeps a view's text as written.
  EXPECT_EQ(testing_odbc::DirectQuery(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_DESCRIPTION "
                                                 "WHERE DESC_TYPE = 'V' AND DESC_VALUE LIKE '%STANDIN%'"),
            (Rows{{"0"}}));
}

// A CAST to an integer or a DECIMAL gives the value storing into such a
// column keeps (rounded half away from zero, not cut), and refuses what
// storing refuses beyond the type.
TEST_F(WideDecimals, CastRoundsAsStoringDoes) {
  ASSERT_EQ(Run("CREATE TABLE M.C (K INTEGER, I INTEGER, S SMALLINT, D DECIMAL(5,2), Z NUMERIC(6,0))"), "");
  const char* const values[] = {"1.5", "2.5", "-1.5", "1.4", "-2.5", "'7.5'", "1.005", "-0.004", "99.995"};
  int key = 0;
  for (const char* value : values) {
    const std::string k = std::to_string(++key);
    ASSERT_EQ(Run("INSERT INTO M.C VALUES (" + k + ", " + value + ", " + value + ", " + value + ", " + value + ")"), "")
        << value;
    EXPECT_EQ(Read(std::string("SELECT CAST(") + value + " AS INTEGER), CAST(" + value + " AS SMALLINT), CAST(" +
                   value + " AS DECIMAL(5,2)), CAST(" + value + " AS NUMERIC(6, 0))"),
              Read("SELECT I, S, D, Z FROM M.C WHERE K = " + k))
        << value;
  }
  EXPECT_EQ(Read("SELECT CAST(2.5 AS INTEGER), CAST(-2.5 AS INT), CAST(NULL AS INTEGER), CAST(I * 1.5 AS INTEGER) "
                 "FROM M.C WHERE K = 1"),
            (Rows{{"3", "-3", "NULL", "3"}}));
  const struct {
    const char* sql;
    const char* code;
  } refused[] = {{"SELECT CAST(32767.5 AS SMALLINT)", "JYP5016E"},
                 {"SELECT CAST(-2147483648.5 AS INTEGER)", "JYP5016E"},
                 {"SELECT CAST(1000 AS DECIMAL(5,2))", "JYP5024E"},
                 {"SELECT CAST('x' AS INTEGER)", "JYP5021E"}};
  for (const auto& c : refused) {
    const std::string message = Run(c.sql);
    EXPECT_NE(message.find(c.code), std::string::npos) << c.sql << ": " << message;
  }
  EXPECT_EQ(Read("SELECT CAST(-2147483648.4 AS INTEGER), CAST(2147483647 AS INTEGER)"),
            (Rows{{"-2147483648", "2147483647"}}));
}

// A literal of more digits than a double holds is rounded once, from its
// digits, wherever INSERT ... VALUES or UPDATE stores it into a column
// keeping integers or doubles: the value stored is CAST's, a key that is
// SQLite's row number included.
TEST_F(WideDecimals, AWideLiteralIsRoundedOnceAsCastRoundsIt) {
  ASSERT_EQ(Run("CREATE TABLE M.W (K INTEGER NOT NULL, A DECIMAL(1,0), B DECIMAL(15,2), I INTEGER, S SMALLINT, "
                "N NUMERIC(5,3), PRIMARY KEY(K))"),
            "");
  const char* const types[] = {"DECIMAL(1,0)", "DECIMAL(15,2)", "INTEGER", "SMALLINT", "NUMERIC(5,3)"};
  const char* const values[] = {"0.49999999999999999999", "-0.49999999999999999999", "0.004999999999999999999",
                                "-(1.23449999999999999999)", "2.4999999999999999999999", "+1.00049999999999999999",
                                "9.4999999999999999999e0"};
  int key = 0;
  for (const char* value : values) {
    const std::string k = std::to_string(++key);
    std::string casts = "SELECT ";
    for (const char* type : types) casts += std::string(type == types[0] ? "" : ", ") + "CAST(" + value + " AS " + type + ")";
    const Rows cast = Read(casts + " FROM RDBII_SYSTEM.RDBII_ASSISTTABLE");
    const std::string row = "SELECT A, B, I, S, N FROM M.W WHERE K = " + k;
    const std::string v = value;
    ASSERT_EQ(Run("INSERT INTO M.W VALUES (" + k + ", " + v + ", " + v + ", " + v + ", " + v + ", " + v + ")"), "")
        << value;
    EXPECT_EQ(Read(row), cast) << value;
    ASSERT_EQ(Run("UPDATE M.W SET A = NULL, B = NULL, I = NULL, S = NULL, N = NULL WHERE K = " + k), "");
    ASSERT_EQ(Run("UPDATE M.W SET A = " + v + ", B = " + v + ", I = " + v + ", S = " + v + ", N = " + v +
                  " WHERE K = " + k),
              "")
        << value;
    EXPECT_EQ(Read(row), cast) << value;
    ASSERT_EQ(Run("INSERT INTO M.W (N, K) VALUES (" + v + ", " + std::to_string(100 + key) + ")"), "") << value;
    EXPECT_EQ(Read("SELECT N FROM M.W WHERE K = " + std::to_string(100 + key)), Rows{{cast[0][4]}}) << value;
  }
  // Into the row-number key, and still too wide for its column.
  ASSERT_EQ(Run("INSERT INTO M.W (K) VALUES (1000.49999999999999999999)"), "");
  EXPECT_EQ(Read("SELECT COUNT(*) FROM M.W WHERE K = 1000"), Rows{{"1"}});
  EXPECT_NE(Run("INSERT INTO M.W (K, A) VALUES (1001, 10.0000000000000000001)").find("JYP5016E"), std::string::npos);
}

// A wide literal written whole by an INSERT ... SELECT's select list (also
// through a UNION and under its column's name), one in parentheses or
// under a sign, and an expression holding one, anywhere a value is stored,
// is rounded once from its digits: what each form stores is CAST's value
// of the same text.
TEST_F(WideDecimals, AWideLiteralInASelectListOrParenthesesIsRoundedOnceAsCastRoundsIt) {
  ASSERT_EQ(Run("CREATE TABLE M.W (K INTEGER NOT NULL, A DECIMAL(1,0), B DECIMAL(15,2), I INTEGER, N NUMERIC(5,3), "
                "PRIMARY KEY(K))"),
            "");
  const char* const types[] = {"DECIMAL(1,0)", "DECIMAL(15,2)", "INTEGER", "NUMERIC(5,3)"};
  const char* const values[] = {"0.49999999999999999999", "0.004999999999999999999", "2.4999999999999999999999",
                                "1.00049999999999999999"};
  // Literals alone, and expressions holding one, which are stored as their
  // CAST to the column's type.
  const char* const forms[] = {"%", "(%)", "-%", "(-(%))", "((-%))", "% + 0", "(%) * 1", "1 - (%)", "COALESCE(-%, 1)"};
  struct Statement {
    const char* what;
    const char* sql;  // # stands for the key, @ for the value
  };
  const Statement statements[] = {
      {"INSERT ... SELECT", "INSERT INTO M.W SELECT #, @, @, @, @ FROM RDBII_SYSTEM.RDBII_ASSISTTABLE"},
      {"named columns and names in the list",
       "INSERT INTO M.W (N, K, I, B, A) SELECT @ AS N, #, @ I, @, @ AS A FROM RDBII_SYSTEM.RDBII_ASSISTTABLE"},
      {"a UNION's second list", "INSERT INTO M.W SELECT #, @, @, @, @ FROM RDBII_SYSTEM.RDBII_ASSISTTABLE WHERE 1 = 0 "
                                "UNION ALL SELECT #, @, @, @, @ FROM RDBII_SYSTEM.RDBII_ASSISTTABLE"},
      {"VALUES", "INSERT INTO M.W VALUES (#, @, @, @, @)"},
  };
  const auto put = [](std::string text, char mark, const std::string& by) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
      text.replace(at, 1, by);
    return text;
  };
  int key = 0;
  for (const char* value : values)
    for (const char* form : forms) {
      const std::string v = put(form, '%', value);
      std::string casts = "SELECT ";
      for (const char* type : types) casts += std::string(type == types[0] ? "" : ", ") + "CAST(" + v + " AS " + type + ")";
      const Rows cast = Read(casts + " FROM RDBII_SYSTEM.RDBII_ASSISTTABLE");
      for (const Statement& s : statements) {
        SCOPED_TRACE(std::string(s.what) + ": " + v);
        const std::string k = std::to_string(++key);
        ASSERT_EQ(Run(put(put(s.sql, '#', k), '@', v)), "");
        EXPECT_EQ(Read("SELECT A, B, I, N FROM M.W WHERE K = " + k), cast);
        ASSERT_EQ(Run("UPDATE M.W SET A = " + v + ", B = (" + v + "), I = -(-(" + v + ")), N = " + v + " WHERE K = " + k),
                  "");
        Rows updated = cast;
        const Rows negated = Read("SELECT CAST(-(-(" + v + ")) AS INTEGER) FROM RDBII_SYSTEM.RDBII_ASSISTTABLE");
        updated[0][2] = negated[0][0];
        EXPECT_EQ(Read("SELECT A, B, I, N FROM M.W WHERE K = " + k), updated) << "UPDATE";
      }
    }
  // A value past its column is refused as before, expression or not.
  for (const char* sql : {"INSERT INTO M.W (K, A) VALUES (9001, 10.0000000000000000001 + 0)",
                          "INSERT INTO M.W (K, A) SELECT 9002, -(10.0000000000000000001) FROM RDBII_SYSTEM.RDBII_ASSISTTABLE"})
    EXPECT_NE(Run(sql).find("JYP5016E"), std::string::npos) << sql;
}

}  // namespace
