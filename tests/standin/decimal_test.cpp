// A DECIMAL wider than a double keeps every digit: written as a literal or
// bound as text, read back as written, compared and ordered by value, and
// refused beyond its precision as before.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/standin.h"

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
  for (const Case& c : cases) {
    const std::string insert = "INSERT INTO M.MONEY VALUES (" + std::to_string(++key) + ", " + c.written + ")";
    const std::string refused = Run(insert);
    if (*c.kept) {
      EXPECT_EQ(refused, "") << c.written;
      EXPECT_EQ(Read("SELECT AMOUNT FROM M.MONEY WHERE K = " + std::to_string(key)), (Rows{{c.kept}})) << c.written;
    } else {
      EXPECT_NE(refused.find(c.refusal), std::string::npos) << c.written << ": " << refused;
    }
  }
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

// SUM adds such numbers exactly, as an aggregate, per group and over a
// window, whatever order the rows come in; over integers and doubles it
// answers as before.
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
      {"SELECT K, SUM(AMOUNT) OVER (ORDER BY K, AMOUNT ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM M.MONEY "
       "WHERE K IN (1, 5) ORDER BY K, AMOUNT",
       {{"1", "0.0000000009"}, {"1", "123456789012345678901.12345679"}, {"5", "123456789012345678908.1234567891"}}},
      {"SELECT SUM(D) FROM M.PLAIN", {{"0.75"}}},
      {"SELECT SUM(I) FROM M.PLAIN", {{"2147483648"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.sql), c.rows) << c.sql;
  // Integers past 64 bits are refused as before.
  EXPECT_NE(Run("SELECT SUM(X) FROM (SELECT 9223372036854775807 AS X FROM M.PLAIN)"), "");
}

}  // namespace
