// Every value of a statement has the type a server gives it, wherever it
// comes from (a column, a literal, a CAST, a CASE, a scalar subquery, a
// function, an operator), and is compared, ordered, grouped and
// aggregated by it; a form a server does not take is refused naming it.
// Each case is a query and the server's answer: its rows, or the code and
// the form its refusal names.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "odbc_fixture.h"
#include "statements_fixture.h"
#include "standin/symfoware/catalogue/assignedliterals.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/keptruns.h"
#include "standin/symfoware/values/lengthcheck.h"

namespace standin_typing {

using testing_statements::Rows;
using testing_odbc::RunFailure;

struct TCase {
  const char* sql;
  Rows rows;               // the answer, when no refusal (a NULL reads as "")
  const char* refusal{};   // the refusal's code, then ": " and the form it names, if any
};

class Typing : public testing_statements::Statements {
 protected:
  void SetUp() override {
    Statements::SetUp();
    // The days from D1 to D2: 3, 9, 10, 100, -1, -2.
    for (const char* sql :
         {"CREATE TABLE SALES.TY (K INTEGER, D1 DATE, D2 DATE, TS TIMESTAMP, T TIME, C INTERVAL DAY(3), "
          "YM INTERVAL YEAR TO MONTH, DS INTERVAL DAY TO SECOND(9), S VARCHAR(20))",
          "INSERT INTO SALES.TY VALUES (1, DATE '2024-01-01', DATE '2024-01-04', TIMESTAMP '2024-01-31 10:20:30', "
          "TIME '10:20:30', INTERVAL '3' DAY, INTERVAL '1-2' YEAR TO MONTH, "
          "INTERVAL '1 02:03:04.123456789' DAY TO SECOND(9), 'abcde')",
          "INSERT INTO SALES.TY (K, D1, D2, C, YM) VALUES (2, DATE '2024-01-01', DATE '2024-01-10', "
          "INTERVAL '9' DAY, INTERVAL -'1-2' YEAR TO MONTH)",
          "INSERT INTO SALES.TY (K, D1, D2, C) VALUES (3, DATE '2024-01-01', DATE '2024-01-11', INTERVAL '10' DAY)",
          "INSERT INTO SALES.TY (K, D1, D2, C) VALUES (4, DATE '2024-01-01', DATE '2024-04-10', INTERVAL '100' DAY(3))",
          "INSERT INTO SALES.TY (K, D1, D2, C) VALUES (5, DATE '2024-01-01', DATE '2023-12-31', INTERVAL -'1' DAY)",
          "INSERT INTO SALES.TY (K, D1, D2, C) VALUES (6, DATE '2024-01-01', DATE '2023-12-30', INTERVAL -'2' DAY)",
          // A table of the same columns and no rows.
          "CREATE TABLE SALES.TZ (K INTEGER, D1 DATE, D2 DATE, TS TIMESTAMP, T TIME, C INTERVAL DAY(3), "
          "YM INTERVAL YEAR TO MONTH, DS INTERVAL DAY TO SECOND(9), S VARCHAR(20))"})
      ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  }

  // Runs each case as the program runs a query.
  void Check(const std::vector<TCase>& cases) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.sql);
      std::string failure;
      Rows rows;
      try {
        rows = testing_odbc::RewrittenQuery(*session_, c.sql);
      } catch (const platform::SqlError& e) {
        failure = e.what();
      }
      session_->StatementDone();
      if (!c.refusal) {
        EXPECT_EQ(failure, "");
        EXPECT_EQ(rows, c.rows);
        continue;
      }
      const std::string refusal = c.refusal;
      const size_t named = refusal.find(": ");
      EXPECT_NE(failure.find(refusal.substr(0, named)), std::string::npos) << failure;
      if (named != std::string::npos) {
        EXPECT_TRUE(failure.ends_with(refusal.substr(named))) << failure;
      }
    }
  }
};

const char kRange[] = "JYP5016E";

// Computed intervals and interval literals compare, order, group and
// aggregate by value, as interval columns do.
TEST_F(Typing, IntervalsOfEveryOriginGoByValue) {
  Check({
      {"SELECT K FROM SALES.TY WHERE (D2 - D1) DAY(3) > INTERVAL '9' DAY ORDER BY K", {{"3"}, {"4"}}},
      {"SELECT K FROM SALES.TY WHERE INTERVAL '9' DAY < (D2 - D1) DAY(3) ORDER BY K", {{"3"}, {"4"}}},
      {"SELECT K FROM SALES.TY WHERE C BETWEEN INTERVAL '5' DAY AND INTERVAL '99' DAY ORDER BY K", {{"2"}, {"3"}}},
      {"SELECT MAX((D2 - D1) DAY(3)), MIN((D2 - D1) DAY(3)) FROM SALES.TY", {{"100 00:00:00", "-2 00:00:00"}}},
      {"SELECT K FROM SALES.TY ORDER BY (D2 - D1) DAY(3)", {{"6"}, {"5"}, {"1"}, {"2"}, {"3"}, {"4"}}},
      {"SELECT K FROM SALES.TY ORDER BY (D2 - D1) DAY(3) DESC", {{"4"}, {"3"}, {"2"}, {"1"}, {"5"}, {"6"}}},
      {"SELECT K FROM SALES.TY WHERE K = 1 AND INTERVAL '100' DAY(3) > INTERVAL '99' DAY", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE K = 1 AND INTERVAL '24' HOUR = INTERVAL '1' DAY", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE C * 2 > INTERVAL '19' DAY ORDER BY K", {{"3"}, {"4"}}},
      // A CASE and a scalar subquery of intervals.
      {"SELECT K FROM SALES.TY WHERE K < 4 ORDER BY CASE WHEN K = 1 THEN INTERVAL '100' DAY(3) "
       "WHEN K = 2 THEN INTERVAL '-1' DAY ELSE INTERVAL '9' DAY END",
       {{"2"}, {"3"}, {"1"}}},
      {"SELECT MAX(CASE WHEN K > 2 THEN C ELSE INTERVAL '0' DAY END) FROM SALES.TY", {{"100 00:00:00"}}},
      {"SELECT K FROM SALES.TY WHERE (SELECT MAX((D2 - D1) DAY(3)) FROM SALES.TY) > INTERVAL '99' DAY AND K = 1",
       {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE C > (SELECT MIN(X.C) FROM SALES.TY X WHERE X.K > 3) * -5 ORDER BY K",
       {{"4"}}},
      // Grouped by value, in groups ordered by value.
      {"SELECT CASE WHEN K < 4 THEN INTERVAL '24' HOUR ELSE (D2 - D1) DAY(3) END G, COUNT(*) FROM SALES.TY "
       "GROUP BY CASE WHEN K < 4 THEN INTERVAL '24' HOUR ELSE (D2 - D1) DAY(3) END ORDER BY 1",
       {{"-2 00:00:00", "1"}, {"-1 00:00:00", "1"}, {"1 00:00:00", "3"}, {"100 00:00:00", "1"}}},
      {"SELECT MAX(COALESCE(C, INTERVAL '0' DAY)) FROM SALES.TY", {{"100 00:00:00"}}},
      // SUM and AVG add intervals, as aggregates and over a row and the one before.
      {"SELECT SUM(C), AVG(C), SUM((D2 - D1) DAY(3)), SUM(YM), AVG(YM) FROM SALES.TY",
       {{"119 00:00:00", "19 20:00:00", "119 00:00:00", "0-00", "0-00"}}},
      {"SELECT SUM(DS), AVG(DS) FROM SALES.TY", {{"1 02:03:04.123456789", "1 02:03:04.123456789"}}},
      {"SELECT SUM(C) FROM SALES.TY WHERE K > 6", {{""}}},
      {"SELECT K < 4, SUM(C) FROM SALES.TY GROUP BY K < 4 ORDER BY 1", {{"0", "97 00:00:00"}, {"1", "22 00:00:00"}}},
      {"SELECT K, (SELECT SUM(P.C) FROM SALES.TY P WHERE P.K BETWEEN T.K - 1 AND T.K) FROM SALES.TY T ORDER BY K",
       {{"1", "3 00:00:00"}, {"2", "12 00:00:00"}, {"3", "19 00:00:00"}, {"4", "110 00:00:00"}, {"5", "99 00:00:00"},
        {"6", "-3 00:00:00"}}},
      {"SELECT K FROM SALES.TY GROUP BY K HAVING SUM(C) > INTERVAL '9' DAY ORDER BY K", {{"3"}, {"4"}}},
  });
}

// Date, time and timestamp literals have their types in arithmetic, as
// columns of them do; CAST to a date, time or timestamp gives that type.
TEST_F(Typing, DatetimeLiteralsCastsCasesAndSubqueriesAreTyped) {
  Check({
      {"SELECT DATE '2024-01-01' + DATE '2024-01-01' FROM SALES.TY WHERE K = 1", {}, "JYP9089E: DATE + DATE"},
      {"SELECT DATE '2024-01-01' - DATE '2023-01-01' FROM SALES.TY WHERE K = 1", {}, "JYP9089E: DATE - DATE"},
      {"SELECT DATE '2024-01-01' + 1 FROM SALES.TY WHERE K = 1", {}, "JYP9089E: DATE + 1"},
      {"SELECT TIME '10:00:00' + 1 FROM SALES.TY WHERE K = 1", {}, "JYP9089E: TIME + 1"},
      {"SELECT 1 + TIMESTAMP '2024-01-01 10:00:00' FROM SALES.TY WHERE K = 1", {}, "JYP9089E: 1 + TIMESTAMP"},
      {"SELECT -DATE '2024-01-01' FROM SALES.TY WHERE K = 1", {}, "JYP9089E: - DATE"},
      {"SELECT DATE '2024-01-31' + INTERVAL '1' DAY FROM SALES.TY WHERE K = 1", {{"2024-02-01"}}},
      {"SELECT TIME '23:30:00' + INTERVAL '1' HOUR FROM SALES.TY WHERE K = 1", {{"00:30:00"}}},
      {"SELECT (DATE '2024-03-01' - D1) DAY(3) FROM SALES.TY WHERE K = 1", {{"60 00:00:00"}}},
      {"SELECT K FROM SALES.TY WHERE D2 > DATE '2024-01-10' ORDER BY K", {{"3"}, {"4"}}},
      {"SELECT DATE '2024-02-30' + INTERVAL '1' DAY FROM SALES.TY WHERE K = 1", {}, "JYP5017E"},
      {"SELECT TIME '2024-01-01' + INTERVAL '1' HOUR FROM SALES.TY WHERE K = 1", {}, "JYP5017E"},
      // CAST to a date, time or timestamp.
      {"SELECT CAST(TS AS DATE), CAST(TS AS TIME), CAST(D1 AS TIMESTAMP) FROM SALES.TY WHERE K = 1",
       {{"2024-01-31", "10:20:30", "2024-01-01 00:00:00"}}},
      {"SELECT K FROM SALES.TY WHERE CAST(TS AS DATE) = DATE '2024-01-31'", {{"1"}}},
      {"SELECT CAST(TS AS DATE) + INTERVAL '1' DAY FROM SALES.TY WHERE K = 1", {{"2024-02-01"}}},
      {"SELECT CAST('2024-01-31' AS DATE) + INTERVAL '1' MONTH FROM SALES.TY WHERE K = 1", {}, kRange},
      {"SELECT CAST(S AS DATE) FROM SALES.TY WHERE K = 1", {}, "JYP5017E"},
      {"SELECT CAST('2024-02-30' AS DATE) FROM SALES.TY WHERE K = 1", {}, "JYP5017E"},
      {"SELECT CAST(TS AS DATE) + 1 FROM SALES.TY WHERE K = 1", {}, "JYP9089E: DATE + 1"},
      {"SELECT CAST(D1 AS TIME) FROM SALES.TY WHERE K = 1", {}, "JYP9089E: CAST(DATE AS TIME)"},
      {"SELECT CAST(T AS DATE) FROM SALES.TY WHERE K = 1", {}, "JYP9089E: CAST(TIME AS DATE)"},
      {"SELECT CAST(C AS DATE) FROM SALES.TY WHERE K = 1", {}, "JYP9089E: CAST(INTERVAL DAY AS DATE)"},
      {"SELECT CAST(NULL AS DATE) IS NULL FROM SALES.TY WHERE K = 1", {{"1"}}},
      // A condition compares values of types a server compares.
      {"SELECT K FROM SALES.TY WHERE C < INTERVAL '1' YEAR", {}, "JYP9089E: INTERVAL DAY < INTERVAL YEAR"},
      {"SELECT K FROM SALES.TY WHERE C > INTERVAL '1' DAY AND D1 < 5", {}, "JYP9089E: DATE < 5"},
      {"SELECT K FROM SALES.TY WHERE K = 1 AND D1 = INTERVAL '1' DAY", {}, "JYP9089E: DATE = INTERVAL DAY"},
      {"SELECT K FROM SALES.TY WHERE K = 1 AND (SELECT MAX(T) FROM SALES.TY) <> TS", {},
       "JYP9089E: TIME <> TIMESTAMP"},
      {"SELECT K FROM SALES.TY WHERE D1 = '2024-01-01' AND K = 1 AND CAST(TS AS DATE) >= D1", {{"1"}}},
      // A scalar subquery and a CASE have their results' type.
      {"SELECT (SELECT MAX(D2) FROM SALES.TY) + 1 FROM SALES.TY WHERE K = 1", {}, "JYP9089E: DATE + 1"},
      {"SELECT (SELECT MAX(D2) FROM SALES.TY) + INTERVAL '1' DAY FROM SALES.TY WHERE K = 1", {{"2024-04-11"}}},
      {"SELECT (SELECT MAX(X.D2) FROM SALES.TY X) - D1 FROM SALES.TY WHERE K = 1", {}, "JYP9089E: DATE - DATE"},
      {"SELECT CASE WHEN K = 1 THEN D1 ELSE D2 END + 1 FROM SALES.TY WHERE K = 1", {}, "JYP9089E: DATE + 1"},
      {"SELECT CASE WHEN K = 1 THEN D1 ELSE D2 END - CASE WHEN K = 1 THEN D1 ELSE D2 END FROM SALES.TY", {},
       "JYP9089E: DATE - DATE"},
      {"SELECT CASE K WHEN 1 THEN D1 ELSE NULL END + INTERVAL '1' DAY FROM SALES.TY WHERE K = 1", {{"2024-01-02"}}},
      {"SELECT (CASE WHEN K = 1 THEN TS END - D1) DAY TO HOUR FROM SALES.TY WHERE K = 1", {{"30 10:00:00"}}},
  });
}

// The standard string and date forms answer by the standard.
TEST_F(Typing, StandardFormsAnswerByTheStandard) {
  Check({
      {"SELECT SUBSTRING(S FROM -1 FOR 3), SUBSTRING(S FROM 0 FOR 3), SUBSTRING(S FROM 2 FOR 3) FROM SALES.TY "
       "WHERE K = 1",
       {{"a", "ab", "bcd"}}},
      {"SELECT SUBSTRING(S FROM 2), SUBSTRING(S FROM 4 FOR 10), SUBSTRING(S FROM 9 FOR 2), SUBSTRING(S FROM -5 FOR 3) "
       "FROM SALES.TY WHERE K = 1",
       {{"bcde", "de", "", ""}}},
      {"SELECT SUBSTRING('日本語の文' FROM 2 FOR 2), SUBSTRING(S FROM 2 FOR 0) FROM SALES.TY WHERE K = 1",
       {{"本語", ""}}},
      {"SELECT SUBSTRING(S FROM 2 FOR -1) FROM SALES.TY WHERE K = 1", {}, "JYP5026E"},
      {"SELECT SUBSTRING(S FROM NULL FOR -1) IS NULL FROM SALES.TY WHERE K = 1", {{"1"}}},
      {"SELECT TRIM('x' FROM 'xxabx'), TRIM(LEADING 'x' FROM 'xxabx'), TRIM(TRAILING FROM '  a  '), TRIM('  a ') "
       "FROM SALES.TY WHERE K = 1",
       {{"ab", "abx", "  a", "a"}}},
      {"SELECT TRIM('xy' FROM 'xyaxy') FROM SALES.TY WHERE K = 1", {}, "JYP5027E"},
      {"SELECT TRIM(LEADING '' FROM S) FROM SALES.TY WHERE K = 1", {}, "JYP5027E"},
      // EXTRACT of a field of the value's type.
      {"SELECT EXTRACT(DAY FROM D2), EXTRACT(HOUR FROM TS), EXTRACT(MINUTE FROM T) FROM SALES.TY WHERE K = 1",
       {{"4", "10", "20"}}},
      {"SELECT EXTRACT(DAY FROM '2024-02-30') FROM SALES.TY WHERE K = 1", {}, "JYP5017E"},
      {"SELECT EXTRACT(YEAR FROM 'abc') FROM SALES.TY WHERE K = 1", {}, "JYP5017E"},
      {"SELECT EXTRACT(DAY FROM '2024-02-29') FROM SALES.TY WHERE K = 1", {{"29"}}},
      {"SELECT EXTRACT(HOUR FROM D1) FROM SALES.TY WHERE K = 1", {}, "JYP9089E: EXTRACT(HOUR FROM DATE)"},
      {"SELECT EXTRACT(YEAR FROM T) FROM SALES.TY WHERE K = 1", {}, "JYP9089E: EXTRACT(YEAR FROM TIME)"},
      {"SELECT EXTRACT(DAY FROM 5) FROM SALES.TY WHERE K = 1", {}, "JYP9089E: EXTRACT(DAY FROM 5)"},
      // EXTRACT from intervals, each field with the interval's sign.
      {"SELECT EXTRACT(YEAR FROM YM), EXTRACT(MONTH FROM YM) FROM SALES.TY ORDER BY K",
       {{"1", "2"}, {"-1", "-2"}, {"", ""}, {"", ""}, {"", ""}, {"", ""}}},
      {"SELECT EXTRACT(DAY FROM DS), EXTRACT(HOUR FROM DS), EXTRACT(SECOND FROM DS) FROM SALES.TY WHERE K = 1",
       {{"1", "2", "4.123456789"}}},
      {"SELECT EXTRACT(DAY FROM C) FROM SALES.TY WHERE K = 5", {{"-1"}}},
      {"SELECT EXTRACT(MONTH FROM INTERVAL '14' MONTH) FROM SALES.TY WHERE K = 1", {{"2"}}},
      {"SELECT EXTRACT(DAY FROM YM) FROM SALES.TY WHERE K = 1", {}, "JYP9089E: EXTRACT(DAY FROM INTERVAL YEAR TO MONTH)"},
      {"SELECT EXTRACT(MONTH FROM C) FROM SALES.TY WHERE K = 1", {}, "JYP9089E: EXTRACT(MONTH FROM INTERVAL DAY)"},
  });
}

// An interval times or divided by a number is computed exactly, rounded
// half away from zero to its last field's unit, every digit of its
// fraction kept.
TEST_F(Typing, IntervalsScaleExactly) {
  Check({
      {"SELECT INTERVAL '10' MONTH * 0.35 FROM SALES.TY WHERE K = 1", {{"0-04"}}},
      {"SELECT INTERVAL '10' MONTH * 0.34 FROM SALES.TY WHERE K = 1", {{"0-03"}}},
      {"SELECT INTERVAL -'10' MONTH * 0.35 FROM SALES.TY WHERE K = 1", {{"-0-04"}}},
      {"SELECT YM * 0.5, YM / 4 FROM SALES.TY WHERE K = 1", {{"0-07", "0-04"}}},
      {"SELECT DS * 1, DS / 1 FROM SALES.TY WHERE K = 1", {{"1 02:03:04.123456789", "1 02:03:04.123456789"}}},
      {"SELECT DS * 3 FROM SALES.TY WHERE K = 1", {{"3 06:09:12.370370367"}}},
      {"SELECT INTERVAL '1' SECOND / 3 FROM SALES.TY WHERE K = 1", {{"0 00:00:00.333333333"}}},
      {"SELECT INTERVAL '2' SECOND / 3 FROM SALES.TY WHERE K = 1", {{"0 00:00:00.666666667"}}},
      {"SELECT INTERVAL '1' DAY * 0.000000000001 FROM SALES.TY WHERE K = 1", {{"0 00:00:00.000000086"}}},
      {"SELECT INTERVAL '999999999' DAY(9) * 1.00000001 FROM SALES.TY WHERE K = 1", {}, kRange},
      {"SELECT C / 0.0 FROM SALES.TY WHERE K = 1", {}, "JYP5025E"},
      // A divisor below one divides digit for digit as any other.
      {"SELECT INTERVAL '21805962-08' YEAR(8) TO MONTH / 0.03435188 FROM SALES.TY WHERE K = 1", {{"634782220-07"}}},
      {"SELECT CAST('261671552' AS DECIMAL(31,0)) / CAST('0.03435188' AS DECIMAL(31,8)) FROM SALES.TY WHERE K = 1",
       {{"7617386646.669701920244248640831"}}},
  });
}

// A date, time or timestamp literal has its type wherever it stands (a
// select list's item, a CASE's result, a function's argument), and its
// text is checked wherever it stands.
TEST_F(Typing, DatetimeLiteralsKeepTheirTypeAwayFromAnOperator) {
  Check({
      {"SELECT COALESCE(D1, DATE '2024-01-01') + 1 FROM SALES.TY WHERE K = 1", {}, "JYP9089E: DATE + 1"},
      {"SELECT NVL(TS, TIMESTAMP '2024-01-01 00:00:00') - 1 FROM SALES.TY WHERE K = 1", {}, "JYP9089E: TIMESTAMP - 1"},
      {"SELECT COALESCE(NULL, TIME '10:00:00') * 2 FROM SALES.TY WHERE K = 1", {}, "JYP9089E: TIME * 2"},
      {"SELECT COALESCE(D1, DATE '2024-01-01') + INTERVAL '1' DAY FROM SALES.TY WHERE K = 1", {{"2024-01-02"}}},
      {"SELECT CASE WHEN K = 1 THEN DATE '2024-01-01' END + 1 FROM SALES.TY WHERE K = 1", {}, "JYP9089E: DATE + 1"},
      {"SELECT CASE WHEN K = 1 THEN DATE '2024-01-01' ELSE 5 END FROM SALES.TY WHERE K = 1", {},
       "JYP9089E: CASE ... THEN DATE ... ELSE 5 ... END"},
      {"SELECT CASE WHEN K = 1 THEN DATE '2024-01-01' ELSE D2 END - INTERVAL '1' DAY FROM SALES.TY ORDER BY K",
       {{"2023-12-31"}, {"2024-01-09"}, {"2024-01-10"}, {"2024-04-09"}, {"2023-12-30"}, {"2023-12-29"}}},
      {"SELECT DATE '2024-01-01', TIME '10:00:00', TIMESTAMP '2024-01-01 10:00:00' FROM SALES.TY WHERE K = 1",
       {{"2024-01-01", "10:00:00", "2024-01-01 10:00:00"}}},
      {"SELECT EXTRACT(MONTH FROM DATE '2024-06-01'), MAX(DATE '2024-01-01') FROM SALES.TY WHERE K = 1",
       {{"6", "2024-01-01"}}},
      {"SELECT (SELECT DATE '2024-01-01' FROM SALES.TY WHERE K = 1) + 1 FROM SALES.TY WHERE K = 1", {},
       "JYP9089E: DATE + 1"},
      // An invalid literal is refused wherever it stands.
      {"SELECT DATE '2024-02-30' FROM SALES.TY WHERE K = 1", {}, "JYP5017E"},
      {"SELECT CASE WHEN K = 1 THEN TIME '25:00:00' END FROM SALES.TY WHERE K = 1", {}, "JYP5017E"},
      {"SELECT COALESCE(NULL, TIMESTAMP '2024-01-01') FROM SALES.TY WHERE K = 1", {}, "JYP5017E"},
      {"SELECT EXTRACT(DAY FROM DATE '2023-02-29') FROM SALES.TY WHERE K = 1", {}, "JYP5017E"},
      {"SELECT K FROM SALES.TY WHERE D1 = DATE 'tomorrow'", {}, "JYP5017E"},
  });
}

// A date, time, timestamp or interval compared with a number is refused,
// bare or not; one compared with a string literal takes it as a value of
// its type (as a CAST to it reads it), or refuses it naming the form to
// write.
TEST_F(Typing, BareComparisonsAreTyped) {
  Check({
      {"SELECT K FROM SALES.TY WHERE D1 < 5", {}, "JYP9089E: DATE < 5"},
      {"SELECT K FROM SALES.TY WHERE 5 > D1", {}, "JYP9089E: 5 > DATE"},
      {"SELECT K FROM SALES.TY WHERE TS = 20240131", {}, "JYP9089E: TIMESTAMP = 20240131"},
      {"SELECT K FROM SALES.TY WHERE (T <> 1.5)", {}, "JYP9089E: TIME <> 1.5"},
      {"SELECT K FROM SALES.TY WHERE C > 5", {}, "JYP9089E: INTERVAL DAY > 5"},
      {"SELECT K FROM SALES.TY WHERE TS = 'abc'", {},
       "JYP5017E: 'abc'"},
      {"SELECT K FROM SALES.TY WHERE 'x' < D1", {}, "JYP5017E: 'x'"},
      {"SELECT K FROM SALES.TY WHERE (T < '10:61:00')", {}, "JYP5017E: '10:61:00'"},
      {"SELECT K FROM SALES.TY WHERE D1 = '2024-01-01 10:00:00'", {}, "JYP5017E"},
      {"SELECT K FROM SALES.TY WHERE TS = '2024-01-31 10:20:30'", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE TS > '2024-01-31'", {}, "JYP5017E: '2024-01-31'"},
      {"SELECT K FROM SALES.TY WHERE TS > '2024-01-31 00:00:00'", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE '2024-01-04' = D2", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE T >= '10:20:30' AND K > 0", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE K = '1'", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE S = 'abcde'", {{"1"}}},
      // BETWEEN's bounds and an IN list's values, each compared as the operand.
      {"SELECT K FROM SALES.TY WHERE D1 BETWEEN '2023-12-31' AND '2024-01-02' AND K = 1", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE D1 BETWEEN '2023-12-31' AND 'abc'", {}, "JYP5017E: 'abc'"},
      {"SELECT K FROM SALES.TY WHERE D1 NOT BETWEEN 1 AND 5", {}, "JYP9089E: DATE NOT BETWEEN 1"},
      {"SELECT K FROM SALES.TY WHERE TS BETWEEN '2024-01-31' AND '2024-02-01'", {}, "JYP5017E: '2024-01-31'"},
      {"SELECT K FROM SALES.TY WHERE '2024-01-02' BETWEEN D1 AND D2 AND K = 1", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE D1 IN ('2024-01-01', '2024-01-05') AND K = 1", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE D1 IN ('2024-02-30', '2024-01-01')", {}, "JYP5017E: '2024-02-30'"},
      {"SELECT K FROM SALES.TY WHERE T NOT IN (5, 6)", {}, "JYP9089E: TIME NOT IN 5"},
      {"SELECT K FROM SALES.TY WHERE K IN (1, '1') AND D1 IN (SELECT D1 FROM SALES.TY)", {{"1"}}},
  });
}

// A number and a character string are of no one type: compared (bare, in
// BETWEEN, IN, a CASE's WHEN, a select list's comparison), as one value
// (CASE, COALESCE, NULLIF) or through a string's operation (||, LIKE,
// UPPER, SUBSTRING's string) they are refused, never compared as texts; a
// string literal compared with a number is read as the number it writes,
// refused where it writes none.
TEST_F(Typing, NumbersAndStringsAreTypedApart) {
  Check({
      {"SELECT K FROM SALES.TY WHERE S > 5", {}, "JYP9141E: S > 5"},
      {"SELECT K FROM SALES.TY WHERE S = K", {}, "JYP9141E: S = K"},
      {"SELECT K FROM SALES.TY WHERE S IN (1, 2)", {}, "JYP9141E: S IN 1"},
      {"SELECT K FROM SALES.TY WHERE S NOT BETWEEN 1 AND 9", {}, "JYP9141E: S NOT BETWEEN 1"},
      {"SELECT K FROM SALES.TY WHERE K = 'x'", {}, "JYP5021E: x"},
      {"SELECT K FROM SALES.TY WHERE K IN (1, '1.5x')", {}, "JYP5021E: 1.5x"},
      {"SELECT K FROM SALES.TY WHERE K + 0 = '1'", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE '2' = K * 1", {{"2"}}},
      {"SELECT K FROM SALES.TY WHERE K BETWEEN '1' AND '2.0' ORDER BY K", {{"1"}, {"2"}}},
      {"SELECT K FROM SALES.TY WHERE K LIKE '1%'", {}, "JYP9140E: K LIKE '1%'"},
      {"SELECT K FROM SALES.TY WHERE D1 NOT LIKE '2024%'", {}, "JYP9132E: DATE NOT LIKE '2024%'"},
      {"SELECT K FROM SALES.TY WHERE S LIKE 'ab%'", {{"1"}}},
      {"SELECT K || 'x' FROM SALES.TY", {}, "JYP9140E: K || 'x'"},
      {"SELECT UPPER(K) FROM SALES.TY", {}, "JYP9140E: UPPER(K)"},
      {"SELECT SUBSTRING(S FROM 'x') FROM SALES.TY", {}, "JYP9131E: SUBSTRING(S FROM 'x')"},
      {"SELECT SUBSTRING(S FROM 2 FOR 2), UPPER(S) || '!' FROM SALES.TY WHERE K = 1", {{"bc", "ABCDE!"}}},
      {"SELECT COALESCE(K, 'x') FROM SALES.TY", {}, "JYP9141E: COALESCE(K, 'x')"},
      {"SELECT NULLIF(S, 1) FROM SALES.TY", {}, "JYP9141E: NULLIF(S, 1)"},
      {"SELECT COALESCE(D1, 1) FROM SALES.TY", {}, "JYP9089E: COALESCE(DATE, 1)"},
      {"SELECT MAX(K) FROM SALES.TY HAVING MAX(S) > 1", {}, "JYP9141E: MAX(S) > 1"},
      {"SELECT CASE WHEN K = 1 THEN 1 ELSE 'x' END FROM SALES.TY", {}, "JYP9141E: CASE ... THEN 1 ... ELSE 'x' ... END"},
      {"SELECT CASE K WHEN 'x' THEN 1 END FROM SALES.TY", {}, "JYP5021E: x"},
      {"SELECT CASE D1 WHEN 1 THEN 1 END FROM SALES.TY", {}, "JYP9089E: DATE WHEN 1"},
      {"SELECT CASE K WHEN 1 THEN 'one' WHEN '2' THEN 'two' END FROM SALES.TY WHERE K < 4 ORDER BY K",
       {{"one"}, {"two"}, {""}}},
      {"SELECT T > TS FROM SALES.TY", {}, "JYP9089E: TIME > TIMESTAMP"},
      {"SELECT K, S = 'abcde' FROM SALES.TY WHERE K = 1", {{"1", "1"}}},
  });
}

// A string compared with an interval, however computed or written, is read
// as a literal of the interval's fields (of any leading precision) and
// compared by value; a string of no value of those fields is refused
// naming the literal to write, an interval of the other class as a type.
TEST_F(Typing, StringsComparedWithIntervalsAreItsLiterals) {
  const char kDayForm[] = "(INTERVAL 'D' DAY の形で";
  Check({
      {"SELECT K FROM SALES.TY WHERE C > '10' ORDER BY K", {{"4"}}},
      {"SELECT K FROM SALES.TY WHERE '10' < C ORDER BY K", {{"4"}}},
      {"SELECT K FROM SALES.TY WHERE C >= '9' AND C <= '99' ORDER BY K", {{"2"}, {"3"}}},
      {"SELECT K FROM SALES.TY WHERE C = '100'", {{"4"}}},
      {"SELECT K FROM SALES.TY WHERE C < '-1' ORDER BY K", {{"6"}}},
      {"SELECT K FROM SALES.TY WHERE C = ' +3 '", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE K = 1 AND INTERVAL '1' DAY = '1'", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE K = 1 AND INTERVAL '24' HOUR = '24'", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE K = 1 AND INTERVAL '1' YEAR < '2'", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE (D2 - D1) DAY(3) > '5' ORDER BY K", {{"2"}, {"3"}, {"4"}}},
      {"SELECT K FROM SALES.TY WHERE '5' > (D2 - D1) DAY(3) ORDER BY K", {{"1"}, {"5"}, {"6"}}},
      {"SELECT K FROM SALES.TY WHERE C * 2 = '20'", {{"3"}}},
      {"SELECT K FROM SALES.TY WHERE C BETWEEN '5' AND '99' ORDER BY K", {{"2"}, {"3"}}},
      {"SELECT K FROM SALES.TY WHERE C NOT BETWEEN '-1' AND '99' ORDER BY K", {{"4"}, {"6"}}},
      {"SELECT K FROM SALES.TY WHERE '4' BETWEEN C AND INTERVAL '5' DAY ORDER BY K", {{"1"}, {"5"}, {"6"}}},
      {"SELECT K FROM SALES.TY WHERE C IN ('3', '10', INTERVAL '100' DAY(3)) ORDER BY K", {{"1"}, {"3"}, {"4"}}},
      {"SELECT K FROM SALES.TY WHERE YM = '1-2'", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE YM < '0-0'", {{"2"}}},
      {"SELECT K FROM SALES.TY WHERE DS = '1 02:03:04.123456789'", {{"1"}}},
      {"SELECT K FROM SALES.TY WHERE (SELECT MAX(C) FROM SALES.TY) = '100' AND K = 1", {{"1"}}},
      // Refused: a string of no value of the fields, an interval of the other class.
      {"SELECT K FROM SALES.TY WHERE C > 'abc'", {}, "JYP5017E: 'abc'"},
      {"SELECT K FROM SALES.TY WHERE C > 'abc'", {}, kDayForm},
      {"SELECT K FROM SALES.TY WHERE C = '1-2'", {}, "JYP5017E: '1-2'"},
      {"SELECT K FROM SALES.TY WHERE C = '3 00:00:00'", {}, "JYP5017E: '3 00:00:00'"},
      {"SELECT K FROM SALES.TY WHERE C = '1234567890'", {}, "JYP5017E: '1234567890'"},
      {"SELECT K FROM SALES.TY WHERE YM > '5'", {}, "(INTERVAL 'Y-MM' YEAR TO MONTH の形で"},
      {"SELECT K FROM SALES.TY WHERE DS = '1'", {}, "(INTERVAL 'D hh:mm:ss' DAY TO SECOND の形で"},
      {"SELECT K FROM SALES.TY WHERE K = 1 AND INTERVAL '1' HOUR = '1:00'", {}, "(INTERVAL 'h' HOUR の形で"},
      {"SELECT K FROM SALES.TY WHERE (D2 - D1) DAY > 'x'", {}, "JYP5017E: 'x'"},
      {"SELECT K FROM SALES.TY WHERE C BETWEEN '1' AND 'x'", {}, "JYP5017E: 'x'"},
      {"SELECT K FROM SALES.TY WHERE C IN ('1', '1-1')", {}, "JYP5017E: '1-1'"},
      {"SELECT K FROM SALES.TY WHERE YM = INTERVAL '1' DAY", {}, "JYP9089E: INTERVAL YEAR TO MONTH = INTERVAL DAY"},
      {"SELECT K FROM SALES.TY WHERE C BETWEEN INTERVAL '1' MONTH AND '5'", {},
       "JYP9089E: INTERVAL DAY BETWEEN INTERVAL MONTH"},
      {"SELECT K FROM SALES.TY WHERE C IN ('1', YM)", {}, "JYP9089E: INTERVAL DAY IN INTERVAL YEAR TO MONTH"},
  });
}

// String operators and functions take character strings, arithmetic takes
// numbers: a date, time, timestamp or interval is cast to a string first,
// a string to a number.
TEST_F(Typing, StringsAndNumbersKeepToTheirOperators) {
  Check({
      {"SELECT D1 || 'x' FROM SALES.TY WHERE K = 1", {}, "JYP9132E: DATE || 'x'"},
      {"SELECT S || TS FROM SALES.TY WHERE K = 1", {}, "JYP9132E: S || TIMESTAMP"},
      {"SELECT C || '' FROM SALES.TY WHERE K = 1", {}, "JYP9132E: INTERVAL DAY || ''"},
      {"SELECT 'on ' || DATE '2024-01-01' FROM SALES.TY WHERE K = 1", {}, "JYP9132E: 'on ' || DATE"},
      {"SELECT UPPER(D1) FROM SALES.TY WHERE K = 1", {}, "JYP9132E: UPPER(DATE)"},
      {"SELECT CHAR_LENGTH(YM) FROM SALES.TY WHERE K = 1", {}, "JYP9132E: CHAR_LENGTH(INTERVAL YEAR TO MONTH)"},
      {"SELECT SUBSTRING(TS FROM 1 FOR 4) FROM SALES.TY WHERE K = 1", {},
       "JYP9132E: SUBSTRING(TIMESTAMP FROM 1 FOR 4)"},
      {"SELECT LOWER(CASE WHEN K = 1 THEN T END) FROM SALES.TY WHERE K = 1", {}, "JYP9132E: LOWER(TIME)"},
      {"SELECT CAST(D1 AS CHARACTER(10)) || 'x', UPPER(S) || 'x', LOWER('AB') FROM SALES.TY WHERE K = 1",
       {{"2024-01-01x", "ABCDEx", "ab"}}},
      {"SELECT 'abc' + 1 FROM SALES.TY WHERE K = 1", {}, "JYP9131E: 'abc' + 1"},
      {"SELECT '10' * 2 FROM SALES.TY WHERE K = 1", {}, "JYP9131E: '10' * 2"},
      {"SELECT S + 1 FROM SALES.TY WHERE K = 1", {}, "JYP9131E: S + 1"},
      {"SELECT K FROM SALES.TY WHERE 1 - S > 0", {}, "JYP9131E: 1 - S"},
      {"SELECT -S FROM SALES.TY WHERE K = 1", {}, "JYP9131E: - S"},
      {"SELECT (S || 'x') / 2 FROM SALES.TY WHERE K = 1", {}, "JYP9131E: (S || 'x') / 2"},
      {"SELECT '2024-01-01' + INTERVAL '1' DAY FROM SALES.TY WHERE K = 1", {}, "JYP9131E: '2024-01-01' + INTERVAL DAY"},
      {"SELECT INTERVAL '1' DAY + S FROM SALES.TY WHERE K = 1", {}, "JYP9131E: INTERVAL DAY + S"},
      {"SELECT K FROM SALES.TY WHERE S - C > D1", {}, "JYP9131E: S - INTERVAL DAY"},
      {"SELECT CAST('2024-01-01' AS DATE) + INTERVAL '1' DAY FROM SALES.TY WHERE K = 1", {{"2024-01-02"}}},
      {"SELECT K + 1, K * 2 - 1, CAST('10' AS INTEGER) + 1 FROM SALES.TY WHERE K = 2", {{"3", "3", "11"}}},
  });
}

// SQLite's functions the server has in another form are refused naming
// the call and the form to write; the server's forms answer by its rules, and a
// refusal names them as written.
TEST_F(Typing, SqliteFunctionsAreRefusedNamingTheServersForm) {
  const std::string unknown = "JYP9050E 関数が存在しません(";
  const std::string write = " を指定してください): ";
  Check({
      {"SELECT IFNULL(S, 'x') FROM SALES.TY WHERE K = 1", {}, (unknown + "COALESCE(...)" + write + "IFNULL(S, 'x')").c_str()},
      {"SELECT K FROM SALES.TY GROUP BY K HAVING total(K) > 0", {},
       (unknown + "COALESCE(SUM(...), 0)" + write + "TOTAL(K)").c_str()},
      {"SELECT SUBSTR(S, 2, 1) FROM SALES.TY WHERE K = 1", {},
       (unknown + "SUBSTRING(... FROM s FOR n)" + write + "SUBSTR(S, 2, 1)").c_str()},
      {"SELECT K FROM SALES.TY WHERE INSTR(S, 'c') > 0", {},
       (unknown + "POSITION(... IN ...)" + write + "INSTR(S, 'c')").c_str()},
      {"SELECT (SELECT MAX(Length(S)) FROM SALES.TY) FROM SALES.TY WHERE K = 1", {},
       (unknown + "CHAR_LENGTH(...)" + write + "LENGTH(S)").c_str()},
      {"SELECT LTRIM(S, 'a') FROM SALES.TY WHERE K = 1", {},
       (unknown + "TRIM(LEADING 'c' FROM ...)" + write + "LTRIM(S, 'a')").c_str()},
      {"SELECT CASE WHEN K = 1 THEN RTRIM(S, 'e') END FROM SALES.TY WHERE K = 1", {},
       (unknown + "TRIM(TRAILING 'c' FROM ...)" + write + "RTRIM(S, 'e')").c_str()},
      // The server's forms.
      {"SELECT POSITION('c' IN S), POSITION('z' IN S), POSITION('' IN S), POSITION('語' IN '日本語'), "
       "CHAR_LENGTH(S), CHARACTER_LENGTH('日本語'), LTRIM('  a'), RTRIM('a  ') FROM SALES.TY WHERE K = 1",
       {{"3", "0", "1", "3", "5", "3", "a", "a"}}},
      {"SELECT K FROM SALES.TY WHERE POSITION('b' IN S) = 2 AND CHAR_LENGTH(SUBSTRING(S FROM 2)) = 4", {{"1"}}},
      {"SELECT POSITION(NULL IN S), CHAR_LENGTH(NULL) FROM SALES.TY WHERE K = 1", {{"", ""}}},
      // Named as written, not as the stand-in runs them.
      {"SELECT POSITION(D1 IN S) FROM SALES.TY WHERE K = 1", {}, "JYP9132E: POSITION(DATE IN S)"},
      {"SELECT POSITION('a' IN K) FROM SALES.TY WHERE K = 1", {}, "JYP9140E: POSITION('a' IN K)"},
      {"SELECT TRIM(LEADING 'x' FROM D1) FROM SALES.TY WHERE K = 1", {}, "JYP9132E: TRIM(LEADING 'x' FROM DATE)"},
      {"SELECT TRIM(T) FROM SALES.TY WHERE K = 1", {}, "JYP9132E: TRIM(TIME)"},
      {"SELECT POSITION('a' IN S) || 'x' FROM SALES.TY WHERE K = 1", {}, "JYP9140E: POSITION('a' IN S) || 'x'"},
      {"SELECT SUBSTRING(S FROM 1 FOR 2) + 1 FROM SALES.TY WHERE K = 1", {},
       "JYP9131E: SUBSTRING(S FROM 1 FOR 2) + 1"},
      {"SELECT EXTRACT(DAY FROM D1) || 'x' FROM SALES.TY WHERE K = 1", {}, "JYP9140E: EXTRACT(DAY FROM D1) || 'x'"},
  });
}

// A call is taken only of a function the server has and the stand-in
// types, or of a user's function the catalogue holds: SQLite's others
// (its window functions, its text, date and number functions, its form
// of a server's word) are refused naming the call as written, wherever it
// stands, and a window's OVER as a syntax error. The stand-in's own
// functions are its rewriting's alone.
TEST_F(Typing, OnlyTheServersFunctionsAreCalled) {
  const std::string unknown = "JYP9050E 関数が存在しません: ";
  const auto refused = [&](const char* call) { return unknown + call; };
  const std::string calls[] = {refused("PRINTF('%d', K)"), refused("HEX(S)"), refused("RANDOM()"),
                               refused("JULIANDAY(D1)"), refused("STRFTIME('%Y', D1)"), refused("PI()"),
                               refused("CHAR(65)"), refused("DATE('now')"), refused("TIME(T)"),
                               refused("CONCAT(S, 'x')"), refused("\"upper\"(S)"), refused("SALES.NONE(K)"),
                               refused("ROW_NUMBER()")};
  Check({
      {"SELECT PRINTF('%d', K) FROM SALES.TY WHERE K = 1", {}, calls[0].c_str()},
      {"SELECT K FROM SALES.TY WHERE HEX(S) = '61'", {}, calls[1].c_str()},
      {"SELECT K FROM SALES.TY ORDER BY RANDOM()", {}, calls[2].c_str()},
      {"SELECT (SELECT MAX(JULIANDAY(D1)) FROM SALES.TY) FROM SALES.TY WHERE K = 1", {}, calls[3].c_str()},
      {"SELECT CASE WHEN K = 1 THEN STRFTIME('%Y', D1) END FROM SALES.TY", {}, calls[4].c_str()},
      {"SELECT K * PI() FROM SALES.TY WHERE K = 1", {}, calls[5].c_str()},
      {"SELECT CHAR(65) FROM SALES.TY WHERE K = 1", {}, calls[6].c_str()},
      {"SELECT K FROM SALES.TY WHERE D1 < DATE('now')", {}, calls[7].c_str()},
      {"SELECT K FROM SALES.TY GROUP BY K HAVING MAX(TIME(T)) IS NULL", {}, calls[8].c_str()},
      {"INSERT INTO SALES.TZ (K, S) SELECT K, CONCAT(S, 'x') FROM SALES.TY", {}, calls[9].c_str()},
      {"SELECT \"upper\"(S) FROM SALES.TY WHERE K = 1", {}, calls[10].c_str()},
      {"SELECT SALES.NONE(K) FROM SALES.TY WHERE K = 0", {}, calls[11].c_str()},
      {"SELECT ROW_NUMBER() OVER (ORDER BY K) FROM SALES.TY", {}, calls[12].c_str()},
      {"SELECT K, SUM(K) OVER (ORDER BY K) FROM SALES.TY", {}, "JYP9010E: OVER"},
      {"SELECT K, COUNT(*) OVER W FROM SALES.TY WINDOW W AS (ORDER BY K)", {}, "JYP9010E: OVER"},
      // The stand-in's own functions, whatever the spelling.
      {"SELECT STANDIN_SUBSTRING(S, 1, 2) FROM SALES.TY WHERE K = 1", {}, "JYP3513E: STANDIN_SUBSTRING(S, 1, 2)"},
      {"SELECT \"STANDIN_POSITION\"('b', S) FROM SALES.TY WHERE K = 1", {}, "JYP3513E"},
      {"SELECT standin_datetime_of_date('2024-01-01') FROM SALES.TY WHERE K = 1", {}, "JYP3513E"},
      // The server's words and functions, and the forms the stand-in
      // rewrites, are no unknown calls.
      {"WITH Q (A) AS (SELECT K FROM SALES.TY WHERE S LIKE ('a' || '%') AND S NOT LIKE ('x%')) SELECT A FROM Q "
       "WHERE A IN (1, 2) AND EXISTS (SELECT 1 FROM SALES.TY) ORDER BY A",
       {{"1"}}},
      {"SELECT CAST(K AS CHAR(3)), CAST(K AS NATIONAL CHAR(3)), \"UPPER\"(S), LTRIM(' a'), ABS(-K), MOD(K, 2), "
       "NVL(S, 'n'), COALESCE(S, 'n'), CHAR_LENGTH(S), EXTRACT(DAY FROM D1), POSITION('b' IN S), "
       "SUBSTRING(S FROM 2 FOR 2), TRIM(LEADING 'a' FROM S) FROM SALES.TY WHERE K = 1",
       {{"1", "1", "ABCDE", "a", "1", "1", "abcde", "abcde", "5", "1", "2", "bc", "bcde"}}},
  });
  // A definition calls none either, where it holds values.
  const std::pair<const char*, std::string> definitions[] = {
      {"CREATE VIEW SALES.V1 (A) AS SELECT HEX(S) FROM SALES.TY", refused("HEX(S)")},
      {"CREATE TABLE SALES.C1 (A INTEGER CHECK (A > 0 AND ABS(A) < UNICODE('x')))", refused("UNICODE('x')")},
      {"CREATE TABLE SALES.C2 AS SELECT K, QUOTE(S) Q FROM SALES.TY", refused("QUOTE(S)")},
      {"ALTER TABLE SALES.TZ ADD CONSTRAINT TZ_C CHECK (SIGN(K) >= 0 AND IIF(K > 0, 1, 0) = 1)",
       refused("IIF(K > 0, 1, 0)")},
      {"CREATE VIEW SALES.V2 AS SELECT K FROM SALES.TY WHERE STANDIN_TRIM('BOTH', S) = 'a'", "JYP3513E"},
  };
  for (const auto& [sql, refusal] : definitions) {
    const std::string failure = RunFailure(*session_, sql);
    EXPECT_NE(failure.find(refusal), std::string::npos) << sql << ": " << failure;
  }
  EXPECT_EQ(RunFailure(*session_, "CREATE VIEW SALES.V3 (A, L) AS SELECT K, CHAR_LENGTH(S) FROM SALES.TY"), "");
}

// Every call's value has its type, as the server gives it: a function's
// by its rule, a CAST's the type cast to, over columns, literals, CASE
// and subqueries; a form over the wrong type is refused, never left to
// SQLite's own meaning.
TEST_F(Typing, EveryCallHasItsType) {
  Check({
      {"SELECT CHAR_LENGTH(S) || 'x' FROM SALES.TY WHERE K = 1", {}, "JYP9140E: CHAR_LENGTH(S) || 'x'"},
      {"SELECT COUNT(*) || 'x' FROM SALES.TY", {}, "JYP9140E: COUNT(*) || 'x'"},
      {"SELECT UPPER(S) + 1 FROM SALES.TY WHERE K = 1", {}, "JYP9131E: UPPER(S) + 1"},
      {"SELECT K FROM SALES.TY WHERE LOWER(S) > 5", {}, "JYP9141E: LOWER(S) > 5"},
      {"SELECT K FROM SALES.TY WHERE ABS(K) = 'a'", {}, "JYP5021E: a"},
      {"SELECT CAST(K AS CHARACTER(3)) + 1 FROM SALES.TY WHERE K = 1", {}, "JYP9131E: CAST(K AS CHARACTER(3)) + 1"},
      {"SELECT COALESCE(CAST(K AS VARCHAR(3)), 0) FROM SALES.TY WHERE K = 1", {}, "JYP9141E"},
      {"SELECT CASE WHEN K = 1 THEN UPPER(S) ELSE 0 END FROM SALES.TY", {}, "JYP9141E"},
      {"SELECT (SELECT CHAR_LENGTH(S) FROM SALES.TY WHERE K = 1) || 'x' FROM SALES.TY WHERE K = 1", {}, "JYP9140E"},
      {"SELECT CAST(CHAR_LENGTH(S) AS VARCHAR(2)) || 'x', UPPER(S) || CAST(COUNT(*) AS VARCHAR(1)) "
       "FROM SALES.TY WHERE K = 1 GROUP BY S",
       {{"5x", "ABCDE1"}}},
  });
}

// A quotient of exact numbers is a decimal of the digits a quotient keeps
// (31 significant digits, cut toward zero), never a double; of integers
// an integer; beside a double a double.
TEST_F(Typing, QuotientsOfDecimalsAreDecimals) {
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.DQ (K INTEGER, N DECIMAL(7, 2), F DOUBLE PRECISION)"), "");
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.DQ VALUES (1, 10.00, 0.5)"), "");
  Check({
      {"SELECT 1 / 3.0, 7 / 2, 7 / 2.0, 1.0 / 8 FROM SALES.DQ",
       {{"0.3333333333333333333333333333333", "3", "3.5", "0.125"}}},
      {"SELECT N / 3, N / 4, N / F, K / 2 FROM SALES.DQ", {{"3.333333333333333333333333333333", "2.5", "20", "0"}}},
      {"SELECT K FROM SALES.DQ WHERE N / 3 > 3.3333333333333333 AND 1 / 3.0 < 0.33333333333333334", {{"1"}}},
      {"SELECT N / 0 FROM SALES.DQ", {}, "JYP5025E"},
  });
}

// SUM, AVG and COUNT of distinct intervals take each value once, by value,
// whatever the intervals come from.
TEST_F(Typing, DistinctIntervalsAggregateByValue) {
  Check({
      {"SELECT SUM(DISTINCT CASE WHEN K < 4 THEN INTERVAL '24' HOUR ELSE (D2 - D1) DAY(3) END), "
       "AVG(DISTINCT CASE WHEN K < 4 THEN INTERVAL '24' HOUR ELSE (D2 - D1) DAY(3) END), "
       "COUNT(DISTINCT CASE WHEN K < 4 THEN INTERVAL '24' HOUR ELSE (D2 - D1) DAY(3) END) FROM SALES.TY",
       {{"98 00:00:00", "24 12:00:00", "4"}}},
      {"SELECT SUM(DISTINCT CASE WHEN K = 1 THEN INTERVAL '24' HOUR ELSE INTERVAL '1' DAY END), "
       "COUNT(DISTINCT CASE WHEN K = 1 THEN INTERVAL '24' HOUR ELSE INTERVAL '1' DAY END) FROM SALES.TY",
       {{"1 00:00:00", "1"}}},
      {"SELECT SUM(DISTINCT (D2 - D1) DAY(3)), AVG(DISTINCT C), SUM(DISTINCT YM), COUNT(DISTINCT YM) FROM SALES.TY",
       {{"119 00:00:00", "19 20:00:00", "0-00", "2"}}},
      {"SELECT SUM(DISTINCT C * 0) , SUM(ALL C) FROM SALES.TY", {{"0 00:00:00", "119 00:00:00"}}},
      {"SELECT SUM(DISTINCT INTERVAL '1' DAY) FROM SALES.TY", {{"1 00:00:00"}}},
  });
}

// A statement of a shape seen before (its literals taken out) is decided
// by its own literals: a valid one after an invalid one of its shape is
// answered, an invalid one after a valid one refused, by the kept shape.
TEST_F(Typing, ALiteralIsCheckedForEachStatementOfItsShape) {
  struct TStep {
    const char* literal;
    Rows rows;
    const char* refusal;  // the start of its code, "" when answered
  };
  struct TShapeCase {
    const char* sql;  // "#" is the literal
    std::vector<TStep> steps;
    bool kept = true;  // the shape's decision kept (a CASE with literals is decided each time)
  };
  const TStep validDate{"'2024-01-01'", {{"1", "2024-01-01"}}, ""};
  const TStep otherDate{"'2024-03-01'", {{"1", "2024-03-01"}}, ""};
  const TStep badDate{"'2024-02-30'", {}, "JYP5017E"};
  const TShapeCase shapes[] = {
      {"SELECT K, DATE # AS V FROM SALES.TY WHERE K = 1", {validDate, badDate, otherDate, badDate, validDate}},
      {"SELECT K, DATE # AS V FROM SALES.TY WHERE K = 1", {badDate, validDate, badDate, otherDate}},
      {"SELECT K, CASE WHEN K = 1 THEN DATE # END AS V FROM SALES.TY WHERE K = 1",
       {validDate, badDate, otherDate, badDate},
       false},
      {"SELECT K, COALESCE(NULL, DATE #) AS V FROM SALES.TY WHERE K = 1", {badDate, validDate, otherDate, badDate}},
      {"SELECT K, TS FROM SALES.TY WHERE TS = #",
       {{"'2024-01-31 10:20:30'", {{"1", "2024-01-31 10:20:30"}}, ""},
        {"'abc'", {}, "JYP5017E"},
        {"'2024-01-31 10:20:30'", {{"1", "2024-01-31 10:20:30"}}, ""},
        {"'2024-01-31'", {}, "JYP5017E"},
        {"'2024-01-30 10:20:30'", {}, ""}}},
      {"SELECT K, TS FROM SALES.TY WHERE # < TS AND K = 1",
       {{"'x'", {}, "JYP5017E"},
        {"'2024-01-31 00:00:00'", {{"1", "2024-01-31 10:20:30"}}, ""},
        {"'x'", {}, "JYP5017E"}}},
      // No row reaches the literal: it is checked all the same.
      {"SELECT K, TS FROM SALES.TZ WHERE TS = #",
       {{"'2024-01-31 10:20:30'", {}, ""}, {"'abc'", {}, "JYP5017E"}, {"'2024-01-31 10:20:30'", {}, ""},
        {"'2024-01-31'", {}, "JYP5017E"}}},
      {"SELECT K, D1 FROM SALES.TY WHERE K = 0 AND D1 > DATE #",
       {badDate, {"'2024-01-01'", {}, ""}, badDate, {"'2024-03-01'", {}, ""}}},
      {"SELECT K, C FROM SALES.TY WHERE C = #",
       {{"'10'", {{"3", "10 00:00:00"}}, ""},
        {"'1-2'", {}, "JYP5017E"},
        {"'100'", {{"4", "100 00:00:00"}}, ""},
        {"'x'", {}, "JYP5017E"}}},
      {"SELECT K, C FROM SALES.TZ WHERE C IN (INTERVAL '1' DAY, #)",
       {{"'x'", {}, "JYP5017E"}, {"'10'", {}, ""}, {"'x'", {}, "JYP5017E"}, {"'-5'", {}, ""}}},
      // A quantified comparison's x (a literal before a query is decided
      // each time, as before a scalar subquery), and a literal in its query.
      {"SELECT K, TS FROM SALES.TY WHERE # = ANY (SELECT X.TS FROM SALES.TY X) AND K = 1",
       {{"'2024-01-31 10:20:30'", {{"1", "2024-01-31 10:20:30"}}, ""},
        {"'abc'", {}, "JYP5017E"},
        {"'2024-01-30 10:20:30'", {}, ""},
        {"'2024-01-31'", {}, "JYP5017E"}},
       false},
      {"SELECT K, C FROM SALES.TY WHERE C > ALL (SELECT X.C FROM SALES.TY X WHERE X.C < #) ORDER BY K",
       {{"'10'", {{"3", "10 00:00:00"}, {"4", "100 00:00:00"}}, ""},
        {"'x'", {}, "JYP5017E"},
        {"'0'", {{"1", "3 00:00:00"}, {"2", "9 00:00:00"}, {"3", "10 00:00:00"}, {"4", "100 00:00:00"}}, ""},
        {"'1-2'", {}, "JYP5017E"}}},
  };
  for (const testing_odbc::TRunBy by : {testing_odbc::TRunBy::Opened, testing_odbc::TRunBy::Unbound}) {
    for (const TShapeCase& shape : shapes) {
      // A DDL of the session's own makes it decide every shape anew.
      static int forgotten = 0;
      ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.F" + std::to_string(++forgotten) + " (A INTEGER)"), "");
      const unsigned long long keptBefore = symfoware::KeptRunCounts().kept;
      for (const TStep& step : shape.steps) {
        std::string sql = shape.sql;
        sql.replace(sql.find('#'), 1, step.literal);
        SCOPED_TRACE(sql);
        const testing_odbc::TAnswer answer = testing_odbc::AnswerOf(*session_, sql, by);
        EXPECT_EQ(answer.error.empty(), std::string_view(step.refusal).empty()) << answer.error;
        EXPECT_NE(answer.error.find(step.refusal), std::string::npos) << answer.error;
        // A query run as the program runs a statement reads its rows away.
        if (by == testing_odbc::TRunBy::Opened) {
          EXPECT_EQ(answer.rows, step.rows);
        }
      }
      // All but the first two of the shape's statements were served by its
      // kept decision.
      if (shape.kept) {
        EXPECT_GE(symfoware::KeptRunCounts().kept, keptBefore + shape.steps.size() - 2) << shape.sql;
      }
    }
  }
}

// A statement's literals and types are decided when it is read, before
// any row: a literal a row never reaches (a table without rows, a
// condition false before it, a CASE's other branch, an IN list's later
// value, a subquery of no rows, a LIMIT of none, an UPDATE or DELETE of no
// row) is refused as one that is reached.
TEST_F(Typing, LiteralsAreDecidedBeforeAnyRow) {
  const char* const forms[] = {
      "SELECT K FROM SALES.# WHERE D1 = 'abc'",
      "SELECT K FROM SALES.# WHERE 1 = 0 AND D1 = 'abc'",
      "SELECT K FROM SALES.# WHERE K = 1 OR D1 = 'abc'",
      "SELECT K FROM SALES.# WHERE D1 IN (DATE '2024-01-01', 'abc')",
      "SELECT K FROM SALES.# WHERE D1 BETWEEN '2020-01-01' AND 'abc'",
      "SELECT K FROM SALES.# WHERE K = 1 AND 'abc' < D1 WITH OPTION LIMIT(0)",
      "SELECT K FROM SALES.TY WHERE K = (SELECT MAX(X.K) FROM SALES.# X WHERE X.K = 99 AND X.D1 = 'abc')",
      "SELECT K FROM SALES.TY WHERE EXISTS (SELECT * FROM SALES.# X WHERE 1 = 0 AND X.TS > 'abc')",
      "UPDATE SALES.# SET K = 0 WHERE K = 99 AND D1 = 'abc'",
      "DELETE FROM SALES.# WHERE K = 99 AND TS <= 'abc'",
      "SELECT K FROM SALES.# WHERE 1 = 0 AND C > 'abc'",
      "SELECT K FROM SALES.# WHERE YM IN (INTERVAL '1-02' YEAR TO MONTH, 'abc')",
  };
  const char* const literals[] = {
      "SELECT K FROM SALES.# WHERE 1 = 0 AND D1 = DATE '2024-02-30'",
      "SELECT DATE '2024-02-30' FROM SALES.# WITH OPTION LIMIT(0)",
      "SELECT CASE WHEN 1 = 1 THEN NULL ELSE TIME '25:00:00' END FROM SALES.#",
      "UPDATE SALES.# SET D1 = DATE '2024-02-30' WHERE K = 99",
      "INSERT INTO SALES.# (K, D1) SELECT K, DATE '2024-02-30' FROM SALES.# WHERE 1 = 0",
      "SELECT CAST('2024-02-30' AS DATE) FROM SALES.# WHERE 1 = 0",
      "SELECT K FROM SALES.# WHERE K = 99 AND EXTRACT(DAY FROM '2024-02-30') = 1",
  };
  const char* const arithmetic[] = {
      "SELECT CASE WHEN 1 = 1 THEN 0 ELSE D1 + 'x' END FROM SALES.#",
      "SELECT K FROM SALES.# WHERE 1 = 0 AND S - 1 > 0",
  };
  std::vector<TCase> cases;
  std::deque<std::string> texts;
  for (const char* table : {"TY", "TZ"}) {
    const auto on = [table](std::string sql) {
      for (size_t at = sql.find('#'); at != std::string::npos; at = sql.find('#')) sql.replace(at, 1, table);
      return sql;
    };
    const auto add = [&](const char* form, const char* refusal) {
      texts.push_back(on(form));
      cases.push_back({texts.back().c_str(), {}, refusal});
    };
    for (const char* form : forms) add(form, "JYP5017E: 'abc'");
    for (const char* form : literals) add(form, "JYP5017E");
    add(arithmetic[0], "JYP9131E: DATE + 'x'");
    if (std::string_view(table) == "TY") add(arithmetic[1], "JYP9131E: S - 1");
  }
  Check(cases);
  // A view's literals when it is made, whether a read reaches them or not.
  const std::pair<const char*, const char*> views[] = {
      {"CREATE VIEW SALES.VZ AS SELECT K FROM SALES.TZ WHERE D1 = 'abc'", "JYP5017E"},
      {"CREATE VIEW SALES.VZ AS SELECT K FROM SALES.TZ WHERE 1 = 0 AND C < 'x'", "JYP5017E"},
      {"CREATE VIEW SALES.VZ AS SELECT DATE '2024-02-30' AS X FROM SALES.TZ", "JYP5017E"},
      {"CREATE VIEW SALES.VZ AS SELECT K FROM SALES.TZ WHERE D1 = '2024-01-01' AND C > '5'", ""},
  };
  for (const auto& [sql, refusal] : views) {
    const std::string failure = RunFailure(*session_, sql);
    EXPECT_EQ(failure.empty(), std::string_view(refusal).empty()) << sql << failure;
    EXPECT_NE(failure.find(refusal), std::string::npos) << sql << failure;
  }
  EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, "SELECT COUNT(*) FROM SALES.VZ"), Rows{{"0"}});
}

// An item of a select list holding a date, time or timestamp literal is
// named by the literal as written.
TEST_F(Typing, AnItemIsNamedByItsLiteralsAsWritten) {
  const testing_odbc::TAnswer answer = testing_odbc::AnswerOf(
      *session_,
      "SELECT DATE '2024-01-01', CASE WHEN K = 1 THEN TIME '10:00:00' END, TIMESTAMP '2024-01-01 10:00:00' IS NULL, "
      "DATE '2024-01-01' AS D FROM SALES.TY WHERE K = 2",
      testing_odbc::TRunBy::Opened);
  ASSERT_EQ(answer.fields.size(), 4U) << answer.error;
  const char* const names[] = {"DATE '2024-01-01'", "CASE WHEN K = 1 THEN TIME '10:00:00' END",
                               "TIMESTAMP '2024-01-01 10:00:00' IS NULL", "D"};
  for (size_t i = 0; i < answer.fields.size(); ++i)
    EXPECT_EQ(answer.fields[i].substr(0, answer.fields[i].find(' ', std::strlen(names[i]))), names[i]);
  // And by the standard forms as written, not as the stand-in runs them.
  const testing_odbc::TAnswer forms = testing_odbc::AnswerOf(
      *session_,
      "SELECT POSITION('b' IN S), SUBSTRING(S FROM 2 FOR 2), TRIM(LEADING 'a' FROM S), EXTRACT(DAY FROM D1) "
      "FROM SALES.TY WHERE K = 1",
      testing_odbc::TRunBy::Opened);
  const char* const written[] = {"POSITION('b' IN S)", "SUBSTRING(S FROM 2 FOR 2)", "TRIM(LEADING 'a' FROM S)",
                                 "EXTRACT(DAY FROM D1)"};
  ASSERT_EQ(forms.fields.size(), std::size(written)) << forms.error;
  for (size_t i = 0; i < forms.fields.size(); ++i)
    EXPECT_EQ(forms.fields[i].substr(0, forms.fields[i].find(' ', std::strlen(written[i]))), written[i]);
}

// A statement with its values bound by position, as the program's query
// runs one; its failure, "" when it ran.
std::string BoundFailure(platform::SqlSession& session, const std::string& sql, const std::vector<QVariant>& values) {
  QSqlQuery q(session.Database());
  bool ok = q.prepare(QString::fromStdString(session.Rewrite(sql)));
  for (const QVariant& value : values) q.addBindValue(value);
  ok = ok && q.exec();
  session.Executed(sql, values, q);
  const std::string failure = ok ? "" : session.ErrorText(q);
  session.StatementDone();
  return failure;
}

// The refusal of a value no value of its column's type in SALES.DV.
std::string NotOfType(const std::string& column) { return symfoware::kNotOfColumnType + ("DV." + column); }

// A date, time, timestamp or interval column keeps a value of its own
// type alone, whichever way it is written (a string literal, a typed
// literal, a parameter, a character column or expression read by INSERT
// ... SELECT, UPDATE ... SET), in the one text its typed literal compares
// equal to and orders by; any other value is refused naming the column.
TEST_F(Typing, DatetimeColumnsKeepValuesOfTheirOwnTypeOnEveryWrite) {
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.DV (K INTEGER, D DATE, T TIME, TS TIMESTAMP, C INTERVAL DAY(3), S VARCHAR(40))"),
            "");
  struct TWrite {
    const char* column;
    const char* text;  // written as a string
    const char* kept;  // nullptr: refused
    const char* typed = nullptr;  // the typed literal of the value, where not its type's name and the kept text
  };
  const TWrite writes[] = {
      {"D", "2024-02-29", "2024-02-29"},
      {"D", "2023-02-29", nullptr},
      {"D", "2024-02-30", nullptr},
      {"D", "2024-1-1", nullptr},
      {"D", "0000-01-01", nullptr},
      {"D", "2024-01-31 10:00:00", nullptr},
      {"D", "2024-01-31T00:00", nullptr},
      {"D", "2024-01-31x", nullptr},
      {"D", " 2024-01-31", nullptr},
      {"D", "10:00:00", nullptr},
      {"T", "10:20", "10:20:00"},
      {"T", "10:20:30.500", "10:20:30.5"},
      {"T", "10:20:30.000", "10:20:30"},
      {"T", "24:00:00", nullptr},
      {"T", "10:60:00", nullptr},
      {"T", "9:00:00", nullptr},
      {"T", "10:20:30 ", nullptr},
      {"T", "2024-01-31 10:20:30", nullptr},
      {"TS", "2024-01-31 10:20:30", "2024-01-31 10:20:30"},
      {"TS", "2024-01-31", nullptr},
      {"TS", "2024-01-31T10:20", "2024-01-31 10:20:00"},
      {"TS", "2024-01-31T10:20:30.000", "2024-01-31 10:20:30"},
      {"TS", "2024-01-31 10:20:30.250", "2024-01-31 10:20:30.25"},
      {"TS", "2024-01-31 10:20:30.1234567891", "2024-01-31 10:20:30.123456789"},
      {"TS", "2023-02-29 10:00:00", nullptr},
      {"TS", "2024-01-31 10:20:30Z", nullptr},
      {"TS", "2024-01-31 10", nullptr},
      {"TS", "10:20:30", nullptr},
      {"C", "3", "3 00:00:00", "INTERVAL '3' DAY"},
      {"C", "-3", "-3 00:00:00", "INTERVAL -'3' DAY"},
      {"C", "1-2", nullptr},
      {"C", "3x", nullptr},
  };
  // Each route writes the value into the row keyed `key` ("#" the value
  // as a string literal): a literal of the row, a parameter, a character
  // column and a string expression read by INSERT ... SELECT, an UPDATE.
  struct TRoute {
    const char* name;
    const char* write;
    bool bound;
    const char* before;  // run first, if any
  };
  const TRoute routes[] = {
      {"literal", "INSERT INTO SALES.DV (K, @) VALUES (%, #)", false, nullptr},
      {"parameter", "INSERT INTO SALES.DV (K, @) VALUES (%, ?)", true, nullptr},
      {"character column", "INSERT INTO SALES.DV (K, @) SELECT %, S FROM SALES.DV WHERE K = -%", false,
       "INSERT INTO SALES.DV (K, S) VALUES (-%, #)"},
      {"expression", "INSERT INTO SALES.DV (K, @) SELECT %, S || '' FROM SALES.DV WHERE K = -%", false,
       "INSERT INTO SALES.DV (K, S) VALUES (-%, #)"},
      {"update", "UPDATE SALES.DV SET @ = # WHERE K = %", false, "INSERT INTO SALES.DV (K) VALUES (%)"},
  };
  const auto filled = [](std::string sql, const std::string& column, int key, const std::string& literal) {
    const std::pair<char, std::string> marks[] = {{'@', column}, {'%', std::to_string(key)}, {'#', literal}};
    for (const auto& [mark, with] : marks)
      for (size_t at = sql.find(mark); at != std::string::npos; at = sql.find(mark, at + with.size()))
        sql.replace(at, 1, with);
    return sql;
  };
  const std::map<std::string, std::string> typeOf = {{"D", "DATE"}, {"T", "TIME"}, {"TS", "TIMESTAMP"}};
  int key = 0;
  for (const TWrite& w : writes) {
    const std::string literal = '\'' + std::string(w.text) + '\'';
    std::string keys;
    for (const TRoute& route : routes) {
      SCOPED_TRACE(std::string(route.name) + ": " + w.column + " = " + literal);
      ++key;
      if (route.before) {
        ASSERT_EQ(RunFailure(*session_, filled(route.before, w.column, key, literal)), "");
      }
      const std::string sql = filled(route.write, w.column, key, literal);
      const std::string failure = route.bound ? BoundFailure(*session_, sql, {QString::fromUtf8(w.text)})
                                              : testing_odbc::RunUnboundFailure(*session_, sql);
      if (!w.kept) {
        EXPECT_NE(failure.find(NotOfType(w.column)), std::string::npos) << failure;
        continue;
      }
      EXPECT_EQ(failure, "");
      keys += (keys.empty() ? "" : ", ") + std::to_string(key);
      EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, "SELECT " + std::string(w.column) + " FROM SALES.DV WHERE K = " +
                                                            std::to_string(key)),
                Rows{{w.kept}});
    }
    if (!w.kept) continue;
    // Every route's row is found by the typed literal of the value, and by
    // a string compared with it.
    for (const std::string& value :
         {w.typed ? std::string(w.typed) : typeOf.at(w.column) + " '" + w.kept + "'", literal}) {
      SCOPED_TRACE(value);
      EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, "SELECT COUNT(*) FROM SALES.DV WHERE " + std::string(w.column) +
                                                            " = " + value + " AND K IN (" + keys + ")"),
                Rows{{std::to_string(std::size(routes))}});
    }
  }
  // A typed literal is a value of its type: a date is no timestamp, nor a
  // timestamp a date, a column of one type no value of another; a CAST
  // makes one.
  const std::pair<const char*, const char*> typed[] = {
      {"INSERT INTO SALES.DV (K, TS) VALUES (1001, DATE '2024-01-31')", "TS"},
      {"INSERT INTO SALES.DV (K, TS) VALUES (1002, COALESCE(DATE '2024-01-31', NULL))", "TS"},
      {"INSERT INTO SALES.DV (K, D) VALUES (1003, TIMESTAMP '2024-01-31 10:00:00')", "D"},
      {"INSERT INTO SALES.DV (K, T) VALUES (1004, TIMESTAMP '2024-01-31 10:00:00')", "T"},
      {"INSERT INTO SALES.DV (K, TS) SELECT 1005, D FROM SALES.DV WHERE K = 1", "TS"},
      {"UPDATE SALES.DV SET D = TS WHERE TS IS NOT NULL", "D"},
      {"INSERT INTO SALES.DV (K, TS) VALUES (1006, TIMESTAMP '2024-01-31 10:00')", nullptr},
      {"INSERT INTO SALES.DV (K, TS) SELECT 1007, CAST(D AS TIMESTAMP) FROM SALES.DV WHERE K = 1", nullptr},
      {"INSERT INTO SALES.DV (K, D) SELECT 1008, CAST(TS AS DATE) FROM SALES.DV WHERE K = 1006", nullptr},
  };
  for (const auto& [sql, column] : typed) {
    SCOPED_TRACE(sql);
    const std::string failure = testing_odbc::RunUnboundFailure(*session_, sql);
    if (column) {
      EXPECT_NE(failure.find(NotOfType(column)), std::string::npos) << failure;
    } else {
      EXPECT_EQ(failure, "");
    }
  }
  EXPECT_EQ(testing_odbc::RewrittenQuery(*session_,
                                         "SELECT K, TS, D FROM SALES.DV WHERE K > 1005 AND K < 1010 ORDER BY K"),
            (Rows{{"1006", "2024-01-31 10:00:00", ""}, {"1007", "2024-02-29 00:00:00", ""},
                  {"1008", "", "2024-01-31"}}));
  // The values bound as the program's dates and times are: Qt writes them
  // as "2024-01-31T10:20:30.000".
  const std::tuple<const char*, QVariant, const char*> bound[] = {
      {"TS", QDateTime(QDate(2024, 1, 31), QTime(10, 20, 30)), "2024-01-31 10:20:30"},
      {"TS", QDateTime(QDate(2024, 1, 31), QTime(10, 20, 30, 250)), "2024-01-31 10:20:30.25"},
      {"D", QDate(2024, 1, 31), "2024-01-31"},
      {"T", QTime(10, 20, 30, 500), "10:20:30.5"},
      {"TS", QDate(2024, 1, 31), nullptr},
      {"D", QDateTime(QDate(2024, 1, 31), QTime(0, 0)), nullptr},
  };
  for (const auto& [column, value, kept] : bound) {
    SCOPED_TRACE(std::string(column) + " = " + value.toString().toStdString());
    ++key;
    const std::string failure =
        BoundFailure(*session_, "INSERT INTO SALES.DV (K, " + std::string(column) + ") VALUES (?, ?)", {key, value});
    if (!kept) {
      EXPECT_NE(failure.find(NotOfType(column)), std::string::npos) << failure;
      continue;
    }
    EXPECT_EQ(failure, "");
    EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, "SELECT COUNT(*) FROM SALES.DV WHERE K = " + std::to_string(key) +
                                                          " AND " + column + " = " + typeOf.at(column) + " '" + kept +
                                                          "'"),
              Rows{{"1"}});
  }
  // Ordered by value, whatever the fraction's digits as written.
  EXPECT_EQ(testing_odbc::RewrittenQuery(
                *session_, "SELECT DISTINCT TS FROM SALES.DV WHERE TS >= TIMESTAMP '2024-01-31 10:20:30' ORDER BY TS"),
            (Rows{{"2024-01-31 10:20:30"}, {"2024-01-31 10:20:30.123456789"}, {"2024-01-31 10:20:30.25"},
                  {"2024-02-29 00:00:00"}}));
}

// A string literal written into a column is decided as the statement is
// read: one its column cannot hold is refused with its row's refusal
// (the table and the column named) whether a row is written or not, in
// AutoCommit and in a transaction, each time a statement of its shape
// comes again; nothing is written and no sequence's number drawn. A
// literal of the column's type is kept in its one text; a parameter
// stays its row's to check.
TEST_F(Typing, ALiteralItsColumnCannotHoldIsRefusedAsReadWhetherARowIsWrittenOrNot) {
  for (const char* ddl : {"CREATE TABLE SALES.LR (K INTEGER, D DATE, T TIME, TS TIMESTAMP, I INTEGER, Q SMALLINT, "
                          "C CHAR(3), V VARCHAR(4), N DECIMAL(5, 2), DY INTERVAL DAY(2), "
                          "HS INTERVAL HOUR TO SECOND(2))",
                          "INSERT INTO SALES.LR (K) VALUES (1)", "CREATE SEQUENCE SALES.LQ",
                          "CREATE TABLE SALES.LW (K INTEGER)"})
    ASSERT_EQ(RunFailure(*session_, ddl), "") << ddl;
  const auto refused = [](const char* refusal, const char* column) {
    return std::string("[Symfoware Stand-in] ") + refusal + "LR." + column;
  };
  // Rows of more literals than one step reads, the one too long last.
  std::string manyRows = "INSERT INTO SALES.LR (K, V) VALUES ";
  for (size_t row = 0; row <= symfoware::TAssignedChecks::kMostRead; ++row) manyRows += "(NULL, 'abcd'), ";
  manyRows += "(NULL, 'abcde')";
  const std::pair<std::string, std::string> cases[] = {
      {"UPDATE SALES.LR SET D = 'tomorrow' WHERE 1 = 0", refused(symfoware::kNotOfColumnType, "D")},
      {"UPDATE SALES.LR SET K = 2, T = '25:00:00' WHERE K = -1", refused(symfoware::kNotOfColumnType, "T")},
      {"UPDATE SALES.LR SET TS = ('2024-01-31') WHERE 1 = 0", refused(symfoware::kNotOfColumnType, "TS")},
      {"UPDATE SALES.LR SET I = 'abc' WHERE 1 = 0", refused(symfoware::kNotOfColumnType, "I")},
      {"UPDATE SALES.LR SET Q = '99999' WHERE 1 = 0", refused(symfoware::kOutOfRangeValue, "Q")},
      {"UPDATE SALES.LR SET C = 'abcd' WHERE 1 = 0", refused(symfoware::kTooLongValue, "C")},
      {"UPDATE SALES.LR SET N = '1x' WHERE 1 = 0", refused(symfoware::kNotOfColumnType, "N")},
      {"INSERT INTO SALES.LR (K, D) SELECT K, 'tomorrow' FROM SALES.LR WHERE 1 = 0",
       refused(symfoware::kNotOfColumnType, "D")},
      {"INSERT INTO SALES.LR (K, V) SELECT K, 'abcde' AS V FROM SALES.LR WHERE 1 = 0",
       refused(symfoware::kTooLongValue, "V")},
      {"INSERT INTO SALES.LR SELECT K, '2024-02-30' FROM SALES.LR WHERE 1 = 0",
       refused(symfoware::kNotOfColumnType, "D")},
      {"INSERT INTO SALES.LR (K, D) SELECT K, D FROM SALES.LR WHERE 1 = 0 UNION SELECT 1, 'x' FROM SALES.LR WHERE 1 = 0",
       refused(symfoware::kNotOfColumnType, "D")},
      {"INSERT INTO SALES.LR (K, D) VALUES (SALES.LQ.NEXTVAL, 'tomorrow')", refused(symfoware::kNotOfColumnType, "D")},
      {"INSERT INTO SALES.LR (K, T) VALUES (SALES.LQ.NEXTVAL, '10:00'), (SALES.LQ.NEXTVAL, '10:00:00 ')",
       refused(symfoware::kNotOfColumnType, "T")},
      // The first column in the table's order, before a NULL a row holds.
      {"INSERT INTO SALES.LR (V, C, K) VALUES ('abcde', 'abcd', NULL)", refused(symfoware::kTooLongValue, "C")},
      {manyRows, refused(symfoware::kTooLongValue, "V")},
      // A number, with its sign, in parentheses or not, as SQLite reads it.
      {"INSERT INTO SALES.LR (K, Q) VALUES (2, 99999)", refused(symfoware::kOutOfRangeValue, "Q")},
      {"INSERT INTO SALES.LR (K, Q) VALUES (2, 1), (3, -32769)", refused(symfoware::kOutOfRangeValue, "Q")},
      {"UPDATE SALES.LR SET Q = -(32768.5) WHERE 1 = 0", refused(symfoware::kOutOfRangeValue, "Q")},
      {"UPDATE SALES.LR SET K = 2, I = 2147483648 WHERE K = -1", refused(symfoware::kOutOfRangeValue, "I")},
      {"INSERT INTO SALES.LR (K, N) VALUES (2, 1000.5)", refused(symfoware::kOutOfRangeValue, "N")},
      {"UPDATE SALES.LR SET N = 1E3 WHERE 1 = 0", refused(symfoware::kOutOfRangeValue, "N")},
      // Rounded to the column's scale, past its precision.
      {"UPDATE SALES.LR SET N = -999.995 WHERE 1 = 0", refused(symfoware::kOutOfRangeValue, "N")},
      {"INSERT INTO SALES.LR (K, Q) SELECT K, 40000 FROM SALES.LR WHERE 1 = 0",
       refused(symfoware::kOutOfRangeValue, "Q")},
      {"UPDATE SALES.LR SET C = 1234 WHERE 1 = 0", refused(symfoware::kTooLongValue, "C")},
      {"UPDATE SALES.LR SET C = 1.5E1 WHERE 1 = 0", refused(symfoware::kTooLongValue, "C")},
      {"UPDATE SALES.LR SET D = 20240131 WHERE 1 = 0", refused(symfoware::kNotOfColumnType, "D")},
      // A string of no interval of the column's fields, or past its leading precision.
      {"UPDATE SALES.LR SET DY = '1-2' WHERE 1 = 0", refused(symfoware::kNotOfColumnType, "DY")},
      {"INSERT INTO SALES.LR (K, DY) VALUES (2, '100')", refused(symfoware::kOutOfRangeValue, "DY")},
      {"INSERT INTO SALES.LR (K, DY) VALUES (2, 100)", refused(symfoware::kOutOfRangeValue, "DY")},
      // As the column's affinity reads it: '1e2' is 100.
      {"INSERT INTO SALES.LR (K, DY) VALUES (2, '1e2')", refused(symfoware::kOutOfRangeValue, "DY")},
      {"UPDATE SALES.LR SET HS = '1.50' WHERE 1 = 0", refused(symfoware::kNotOfColumnType, "HS")},
      {"UPDATE SALES.LR SET HS = '10:20' WHERE 1 = 0", refused(symfoware::kNotOfColumnType, "HS")},
      {"UPDATE SALES.LR SET HS = '100:00:00' WHERE 1 = 0", refused(symfoware::kOutOfRangeValue, "HS")},
      // The select list of a query that starts with WITH.
      {"INSERT INTO SALES.LR (K, Q) WITH W AS (SELECT K FROM SALES.LR WHERE 1 = 0) SELECT K, 40000 FROM W",
       refused(symfoware::kOutOfRangeValue, "Q")},
      {"INSERT INTO SALES.LR (K, V) WITH W (X) AS (SELECT K FROM SALES.LR WHERE 1 = 0), Y AS (SELECT X FROM W) "
       "SELECT X, 'abcde' FROM Y",
       refused(symfoware::kTooLongValue, "V")},
  };
  const Rows kept = {{"1", "", "", "", "", "", "", "", "", "", ""}};
  const std::string all = "SELECT K, D, T, TS, I, Q, C, V, N, DY, HS FROM SALES.LR ORDER BY K";
  // Work of the transaction before a refusal stays in it.
  int earlier = 0;
  for (const bool transaction : {false, true}) {
    for (const auto& [sql, refusal] : cases) {
      SCOPED_TRACE(std::string(transaction ? "in a transaction: " : "AutoCommit: ") + sql);
      if (transaction) {
        ASSERT_TRUE(session_->Database().transaction());
        ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.LW VALUES (" + std::to_string(++earlier) + ")"), "");
      }
      // Decided in full, learnt, then served by the kept decision.
      for (int run = 0; run < 3; ++run) {
        const unsigned long long keptBefore = symfoware::KeptRunCounts().kept;
        EXPECT_EQ(testing_odbc::RunUnboundFailure(*session_, sql), refusal) << run;
        if (run > 0) {
          EXPECT_EQ(symfoware::KeptRunCounts().kept, keptBefore + 1) << run;
        }
      }
      if (transaction) {
        ASSERT_TRUE(session_->Database().commit());
      }
      EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, all), kept);
    }
  }
  EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, "SELECT COUNT(*), MAX(K) FROM SALES.LW"),
            (Rows{{std::to_string(earlier), std::to_string(std::size(cases))}}));
  EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, "SELECT SALES.LQ.NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE"),
            Rows{{"1"}});
  // Values of the columns' types are kept in their one text; a parameter
  // no row takes is not looked at.
  for (const char* sql : {"UPDATE SALES.LR SET D = '2024-02-29', TS = '2024-01-31T10:20', I = '12', Q = ('-7'), "
                          "C = 'abc', V = 'abcd', N = '1.5', DY = '-99', HS = '99:59:59.994' WHERE K = 1",
                          "INSERT INTO SALES.LR (K, T, Q, N, C) SELECT 2, '10:20', -32768, 999.994, 123 "
                          "FROM RDBII_SYSTEM.RDBII_ASSISTTABLE",
                          "INSERT INTO SALES.LR (K, TS, I, N, DY) VALUES (3, '2024-01-31 10:20:30.250', -(2147483648), "
                          "-9.99E2, '99.0')"})
    EXPECT_EQ(testing_odbc::RunUnboundFailure(*session_, sql), "") << sql;
  EXPECT_EQ(BoundFailure(*session_, "UPDATE SALES.LR SET D = ? WHERE 1 = 0", {QString("tomorrow")}), "");
  EXPECT_EQ(BoundFailure(*session_, "UPDATE SALES.LR SET Q = ? WHERE 1 = 0", {99999}), "");
  // No view is written through: its refusal comes first, whatever its literals.
  ASSERT_EQ(RunFailure(*session_, "CREATE VIEW SALES.LRV AS SELECT K, Q, V FROM SALES.LR"), "");
  for (const char* sql : {"INSERT INTO SALES.LRV (K, Q) VALUES (2, 99999)", "UPDATE SALES.LRV SET V = 'abcdef'",
                          "INSERT INTO SALES.LRV (K, V) WITH W AS (SELECT K FROM SALES.LR) SELECT K, 'abcdef' FROM W"})
    EXPECT_EQ(testing_odbc::RunUnboundFailure(*session_, sql),
              "[Symfoware Stand-in] JYP9084E このビューを通しては更新できません: LRV")
        << sql;
  EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, all),
            (Rows{{"1", "2024-02-29", "", "2024-01-31 10:20:00", "12", "-7", "abc", "abcd", "1.5", "-99 00:00:00",
                   "4 03:59:59.99"},
                  {"2", "", "10:20:00", "", "", "-32768", "123", "", "999.99", "", ""},
                  {"3", "", "", "2024-01-31 10:20:30.25", "-2147483648", "", "", "", "-999", "99 00:00:00", ""}}));
}

// A DEFAULT of a date, time or timestamp column is a value of its type,
// or refused where defined; a row leaving the column out, one there
// before the column was added among them, reads it in the one text of its
// value. Values a file already holds in another text, or of no value of
// the column's type, are read as they are and kept by a write of their
// row's other columns.
TEST_F(Typing, DatetimeDefaultsAndHeldValues) {
  const std::string misfit =
      "[Symfoware Stand-in] JYP9122E 列のデフォルト値が列のデータ型に合いません。列のデータ型の値を指定してください: ";
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.DF (K INTEGER, S VARCHAR(4))"), "");
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.DF (K) VALUES (1)"), "");
  const std::pair<std::string, std::string> defined[] = {
      {"CREATE TABLE SALES.D1 (K INTEGER, TS TIMESTAMP DEFAULT '2024-01-31')",
       misfit + "TS TIMESTAMP DEFAULT '2024-01-31'"},
      {"CREATE TABLE SALES.D1 (K INTEGER, TS TIMESTAMP DEFAULT DATE '2024-01-31')",
       misfit + "TS TIMESTAMP DEFAULT DATE '2024-01-31'"},
      {"CREATE TABLE SALES.D1 (K INTEGER, D DATE DEFAULT '2024-01-31 00:00:00')",
       misfit + "D DATE DEFAULT '2024-01-31 00:00:00'"},
      {"CREATE TABLE SALES.D1 (K INTEGER, D DATE DEFAULT ('2024-02-30'))", misfit + "D DATE DEFAULT ('2024-02-30')"},
      {"ALTER TABLE SALES.DF ADD T TIME DEFAULT '10:00:00 '", misfit + "T TIME DEFAULT '10:00:00 '"},
      {"ALTER TABLE SALES.DF ADD TS TIMESTAMP DEFAULT '2024-1-31 10:00:00'",
       misfit + "TS TIMESTAMP DEFAULT '2024-1-31 10:00:00'"},
      {"CREATE TABLE SALES.D1 (K INTEGER, TS TIMESTAMP DEFAULT '2024-01-31T10:00', T TIME DEFAULT ('10:20:30.50'))",
       ""},
      {"ALTER TABLE SALES.DF ADD TS TIMESTAMP DEFAULT TIMESTAMP '2024-01-31 10:00:00.000'", ""},
      {"ALTER TABLE SALES.DF ADD T TIME DEFAULT '10:20'", ""},
  };
  for (const auto& [sql, refusal] : defined) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(RunFailure(*session_, sql), refusal);
  }
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.D1 (K) VALUES (1)"), "");
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.DF (K) VALUES (2)"), "");
  Check({
      {"SELECT TS, T FROM SALES.D1 WHERE TS = TIMESTAMP '2024-01-31 10:00:00' AND T = TIME '10:20:30.5'",
       {{"2024-01-31 10:00:00", "10:20:30.5"}}},
      {"SELECT K, TS, T FROM SALES.DF WHERE TS = TIMESTAMP '2024-01-31 10:00:00' AND T = TIME '10:20:00' ORDER BY K",
       {{"1", "2024-01-31 10:00:00", "10:20:00"}, {"2", "2024-01-31 10:00:00", "10:20:00"}}},
  });
  // Rows a file holds from before: a date in a TIMESTAMP column, a
  // timestamp in another text.
  {
    symfoware::SqliteFile file(symfoware::SchemaFilePath(odbc_.Path("ORVTEST"), "SALES"));
    ASSERT_TRUE(QSqlQuery(file.Database())
                    .exec("INSERT INTO DF (K, TS) VALUES (3, '2024-01-31'), (4, '2024-01-31T10:00:00.000')"));
  }
  const Rows held = {{"3", "2024-01-31"}, {"4", "2024-01-31T10:00:00.000"}};
  Check({{"SELECT K, TS FROM SALES.DF WHERE K > 2 ORDER BY K", held}});
  ASSERT_EQ(RunFailure(*session_, "UPDATE SALES.DF SET S = 'x' WHERE K > 2"), "");
  ASSERT_EQ(RunFailure(*session_, "UPDATE SALES.DF SET K = K + 10 WHERE K = 3"), "");
  Check({{"SELECT K, TS, S FROM SALES.DF WHERE K > 2 ORDER BY K",
          {{"4", "2024-01-31T10:00:00.000", "x"}, {"13", "2024-01-31", "x"}}}});
}


// A table of numbers of each class beside character strings of each kind.
class TypedColumns : public Typing {
 protected:
  void SetUp() override {
    Typing::SetUp();
    for (const char* sql :
         {"CREATE TABLE SALES.TN (K INTEGER, SM SMALLINT, C5 CHAR(5), V VARCHAR(10), DC DECIMAL(5,2), "
          "N NUMERIC(30,2))",
          "INSERT INTO SALES.TN VALUES (1, 1, 'ab', 'ab', 1.5, 1.5)",
          "INSERT INTO SALES.TN VALUES (2, 2, 'ab   ', 'ab  ', 2.5, 2.5)",
          "INSERT INTO SALES.TN VALUES (3, 3, 'b', 'ab ', 3.5, 3.5)"})
      ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  }
};

// The columns of UNION, INTERSECT and EXCEPT take one type, as CASE's
// results do: a number with a character string, a date with a number, an
// interval with a date or with one of the other class are refused, naming
// the two as written; a column of one type is compared, deduplicated and
// ordered by it, whichever member shows it first.
TEST_F(TypedColumns, SetOperationsTakeColumnsOfOneType) {
  Check({
      {"SELECT K FROM SALES.TY UNION SELECT S FROM SALES.TY", {}, "JYP9141E: K UNION S"},
      {"SELECT S FROM SALES.TY UNION ALL SELECT 1 FROM SALES.TY", {}, "JYP9141E: S UNION ALL 1"},
      {"SELECT K, S FROM SALES.TY EXCEPT SELECT K, K FROM SALES.TY", {}, "JYP9141E: S EXCEPT K"},
      {"SELECT K FROM SALES.TY UNION SELECT K FROM SALES.TY INTERSECT SELECT V FROM SALES.TN", {},
       "JYP9141E: K INTERSECT V"},
      {"SELECT D1 FROM SALES.TY UNION SELECT K FROM SALES.TY", {}, "JYP9089E: DATE UNION K"},
      {"SELECT C FROM SALES.TY UNION SELECT D1 FROM SALES.TY", {}, "JYP9089E: INTERVAL DAY UNION DATE"},
      {"SELECT C FROM SALES.TY INTERSECT SELECT YM FROM SALES.TY", {},
       "JYP9089E: INTERVAL DAY INTERSECT INTERVAL YEAR TO MONTH"},
      {"SELECT TS FROM SALES.TY UNION SELECT T FROM SALES.TY", {}, "JYP9089E: TIMESTAMP UNION TIME"},
      {"SELECT CASE WHEN K = 1 THEN 1 END FROM SALES.TY UNION SELECT S FROM SALES.TY", {},
       "JYP9141E: CASE WHEN K = 1 THEN 1 END UNION S"},
      {"SELECT COUNT(*) FROM (SELECT K FROM SALES.TY UNION SELECT S FROM SALES.TY) X", {}, "JYP9141E: K UNION S"},
      {"SELECT K FROM SALES.TY WHERE K IN (SELECT K FROM SALES.TY UNION SELECT S FROM SALES.TY)", {},
       "JYP9141E: K UNION S"},
      {"SELECT (SELECT MAX(K) FROM SALES.TY) FROM SALES.TY UNION SELECT (SELECT MAX(S) FROM SALES.TY) FROM SALES.TY",
       {}, "JYP9141E: (SELECT MAX(K) FROM SALES.TY) UNION (SELECT MAX(S) FROM SALES.TY)"},
      // One type: a NULL takes it.
      {"SELECT K FROM SALES.TY WHERE K < 3 UNION SELECT NULL FROM SALES.TY WHERE K = 1 ORDER BY 1",
       {{""}, {"1"}, {"2"}}},
      {"SELECT D1 FROM SALES.TY UNION SELECT DATE '2024-01-02' FROM SALES.TY ORDER BY 1",
       {{"2024-01-01"}, {"2024-01-02"}}},
      {"SELECT S FROM SALES.TY WHERE K = 1 UNION ALL SELECT V FROM SALES.TN WHERE K = 1", {{"abcde"}, {"ab"}}},
      // Intervals by value, whichever member shows the column first.
      {"SELECT C FROM SALES.TY WHERE K > 3 UNION SELECT INTERVAL '24' HOUR FROM SALES.TY ORDER BY 1 DESC",
       {{"100 00:00:00"}, {"1 00:00:00"}, {"-1 00:00:00"}, {"-2 00:00:00"}}},
      {"SELECT INTERVAL '5' DAY FROM SALES.TY WHERE K = 1 UNION SELECT C FROM SALES.TY WHERE K < 4 ORDER BY 1",
       {{"3 00:00:00"}, {"5 00:00:00"}, {"9 00:00:00"}, {"10 00:00:00"}}},
      {"SELECT INTERVAL '1' DAY FROM SALES.TY WHERE K = 1 UNION SELECT INTERVAL '24' HOUR FROM SALES.TY",
       {{"1 00:00:00"}}},
      // Numbers by value, an exact decimal beside a double or an integer.
      {"SELECT DC FROM SALES.TN UNION SELECT N FROM SALES.TN ORDER BY 1", {{"1.5"}, {"2.5"}, {"3.5"}}},
      {"SELECT N FROM SALES.TN INTERSECT SELECT DC FROM SALES.TN ORDER BY 1 DESC", {{"3.5"}, {"2.5"}, {"1.5"}}},
      {"SELECT N FROM SALES.TN UNION SELECT K FROM SALES.TN ORDER BY 1 DESC",
       {{"3.5"}, {"3"}, {"2.5"}, {"2"}, {"1.5"}, {"1"}}},
      {"SELECT K FROM SALES.TN EXCEPT SELECT N - 0.5 FROM SALES.TN WHERE K > 1 ORDER BY 1", {{"1"}}},
  });
}

// Arithmetic over SMALLINT and INTEGER values gives an INTEGER, and a
// result beyond its range is refused naming the operation; beside a
// DECIMAL (or a literal beyond an INTEGER's range) it gives a DECIMAL.
// SUM of integers is an INTEGER as well.
TEST_F(TypedColumns, IntegerArithmeticKeepsToItsRange) {
  Check({
      {"SELECT 2147483647 + K FROM SALES.TY WHERE K = 1", {}, "JYP5016E: 2147483647 + 1"},
      {"SELECT K * 2147483647 * 4 FROM SALES.TY WHERE K = 1", {}, "JYP5016E: 2147483647 * 4"},
      {"SELECT -2147483647 - K - K FROM SALES.TY WHERE K = 1", {}, "JYP5016E: -2147483648 - 1"},
      {"SELECT SM * 2147483647 FROM SALES.TN WHERE K = 2", {}, "JYP5016E: 2 * 2147483647"},
      {"SELECT -(K - 2147483647 - 2) FROM SALES.TY WHERE K = 1", {}, "JYP5016E: - -2147483648"},
      {"SELECT (SELECT MAX(K) FROM SALES.TY) * 1000000000 FROM SALES.TY WHERE K = 1", {},
       "JYP5016E: 6 * 1000000000"},
      {"SELECT CASE WHEN K = 1 THEN 2147483647 ELSE K END + 1 FROM SALES.TY WHERE K = 1", {},
       "JYP5016E: 2147483647 + 1"},
      {"SELECT K FROM SALES.TY WHERE K * 1000000000 > 0 ORDER BY K", {}, "JYP5016E: 3 * 1000000000"},
      {"SELECT SUM(K + 2147483640) FROM SALES.TY", {}, "JYP5016E: SUM"},
      // Within the range, and beside a DECIMAL.
      {"SELECT 2147483646 + K, -2147483647 - K, SM * 40000 FROM SALES.TN WHERE K = 1",
       {{"2147483647", "-2147483648", "40000"}}},
      {"SELECT 2147483648 + K, K + 1.5, K + DC FROM SALES.TN WHERE K = 1", {{"2147483649", "2.5", "2.5"}}},
      {"SELECT SUM(K), SUM(K + 1000000000) FROM SALES.TY WHERE K < 3", {{"3", "2000000003"}}},
      {"SELECT SUM(CAST(K AS DECIMAL(12,0)) + 2147483640) FROM SALES.TY", {{"12884901861"}}},
      {"SELECT K / 2, MOD(K, 2) FROM SALES.TY WHERE K = 3", {{"1", "1"}}},
  });
}

// An UPDATE's SET gives each column a value of its type: a number into a
// character string column, or a character string into a number column, is
// refused naming the assignment as written.
TEST_F(TypedColumns, AssignmentsTakeTheColumnsType) {
  Check({
      {"UPDATE SALES.TN SET V = K WHERE K = 1", {}, "JYP9142E: V = K"},
      {"UPDATE SALES.TN SET K = V WHERE K = 1", {}, "JYP9142E: K = V"},
      {"UPDATE SALES.TN SET K = K + 1, C5 = K + 1 WHERE K = 1", {}, "JYP9142E: C5 = K + 1"},
      {"UPDATE SALES.TN SET V = (SELECT MAX(K) FROM SALES.TY)", {}, "JYP9142E: V = (SELECT MAX(K) FROM SALES.TY)"},
      {"UPDATE SALES.TN SET DC = CASE WHEN K = 1 THEN V END", {}, "JYP9142E: DC = CASE WHEN K = 1 THEN V END"},
      {"UPDATE SALES.TN SET V = UPPER(V) || 'x', K = K + 1, DC = K WHERE K = 3", {}},
      {"UPDATE SALES.TN SET V = CAST(K AS CHARACTER(10)), N = NULL WHERE K = 99", {}},
      {"INSERT INTO SALES.TN (V, K) SELECT S, K + 10 FROM SALES.TY WHERE K = 1", {}},
      {"SELECT K, V FROM SALES.TN WHERE K > 3 ORDER BY K", {{"4", "AB x"}, {"11", "abcde"}}},
  });
}


// A refused overflow or assignment leaves its statement undone, rows it
// had written before among them, and the transaction's earlier work in
// place; a statement of a shape seen before is refused alike.
TEST_F(TypedColumns, RefusedArithmeticAndAssignmentsLeaveTheirStatementUndone) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"UPDATE SALES.TN SET K = K * 1000000000", "JYP5016E"},
      {"UPDATE SALES.TN SET V = V || 'x', DC = V", "JYP9142E"},
      {"UPDATE SALES.TN SET SM = SM + 1, V = K WHERE K = 1", "JYP9142E"},
      {"INSERT INTO SALES.TN (K) SELECT SUM(K + 2147483640) FROM SALES.TY", "JYP5016E"},
  };
  const std::string all = "SELECT K, SM, V FROM SALES.TN ORDER BY K";
  int bumped = 0;
  for (const bool transaction : {false, true}) {
    for (const auto& [sql, code] : cases) {
      SCOPED_TRACE(std::string(transaction ? "in a transaction: " : "AutoCommit: ") + sql);
      if (transaction) {
        ASSERT_TRUE(session_->Database().transaction());
        ASSERT_EQ(RunFailure(*session_, "UPDATE SALES.TN SET SM = SM + 1 WHERE K = 3"), "");
        ++bumped;
      }
      for (int run = 0; run < 2; ++run) {
        const std::string failure = RunFailure(*session_, sql);
        EXPECT_NE(failure.find(code), std::string::npos) << run << ": " << failure;
      }
      if (transaction) {
        ASSERT_TRUE(session_->Database().commit());
      }
      EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, all),
                (Rows{{"1", "1", "ab"}, {"2", "2", "ab  "}, {"3", std::to_string(3 + bumped), "ab "}}));
    }
  }
}

}  // namespace standin_typing

