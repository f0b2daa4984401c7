// Every value of a statement has the type a server gives it, wherever it
// comes from (a column, a literal, a CAST, a CASE, a scalar subquery, a
// function, an operator), and is compared, ordered, grouped and
// aggregated by it; a form a server does not take is refused naming it.
// Each case is a query and the server's answer: its rows, or the code and
// the form its refusal names.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "session_script.h"
#include "typing_fixture.h"

namespace standin_typing {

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

// The interval between two values past its qualifier's leading precision
// is refused when computed, naming the form as written and, where one
// holds it, the form of the least leading precision that does (its
// fraction digits kept); in a kept shape each statement's own literal.
TEST_F(Typing, ADifferencePastItsLeadingPrecisionNamesTheFormWrittenAndTheOneThatHoldsIt) {
  const std::string refused = "[Symfoware Stand-in] JYP5016E 日時または時間隔の演算の結果が範囲を超えています";
  const auto wider = [&](const std::string& form, const std::string& written) {
    return refused + "(先行フィールドの精度を広げるには " + form + " と指定してください): " + written;
  };
  const std::pair<const char*, std::string> cases[] = {
      {"SELECT (D2 - D1) DAY FROM SALES.TY WHERE K = 4", wider("(D2 - D1) DAY(3)", "(D2 - D1) DAY")},
      {"SELECT K FROM SALES.TY WHERE (d2 - d1) day > C", wider("(d2 - d1) DAY(3)", "(d2 - d1) day")},
      {"SELECT (D2 - D1) HOUR FROM SALES.TY WHERE K = 2", wider("(D2 - D1) HOUR(3)", "(D2 - D1) HOUR")},
      {"SELECT (D2 - D1) MINUTE TO SECOND FROM SALES.TY WHERE K = 1",
       wider("(D2 - D1) MINUTE(4) TO SECOND", "(D2 - D1) MINUTE TO SECOND")},
      {"SELECT (TS - CAST(D1 AS TIMESTAMP)) DAY(1) TO SECOND(3) FROM SALES.TY WHERE K = 1",
       wider("(TS - CAST(D1 AS TIMESTAMP)) DAY(2) TO SECOND(3)", "(TS - CAST(D1 AS TIMESTAMP)) DAY(1) TO SECOND(3)")},
      {"SELECT (TS - CAST(D1 AS TIMESTAMP)) SECOND(2, 3) FROM SALES.TY WHERE K = 1",
       wider("(TS - CAST(D1 AS TIMESTAMP)) SECOND(7, 3)", "(TS - CAST(D1 AS TIMESTAMP)) SECOND(2, 3)")},
      {"SELECT (DATE '2200-01-01' - D1) YEAR TO MONTH FROM SALES.TY WHERE K = 1",
       wider("(DATE '2200-01-01' - D1) YEAR(3) TO MONTH", "(DATE '2200-01-01' - D1) YEAR TO MONTH")},
      {"SELECT (D2 - DATE '2000-01-01') MONTH FROM SALES.TY WHERE K = 1",
       wider("(D2 - DATE '2000-01-01') MONTH(3)", "(D2 - DATE '2000-01-01') MONTH")},
      // An interval of it, as an operand and as a column's value.
      {"SELECT (D2 - D1) DAY * 2 FROM SALES.TY WHERE K = 4", wider("(D2 - D1) DAY(3)", "(D2 - D1) DAY")},
      {"UPDATE SALES.TY SET C = (D2 - D1) DAY WHERE K = 4", wider("(D2 - D1) DAY(3)", "(D2 - D1) DAY")},
      // No leading precision holds it: the form written alone.
      {"SELECT (D2 - DATE '0001-01-01') SECOND FROM SALES.TY WHERE K = 1",
       refused + ": (D2 - DATE '0001-01-01') SECOND"},
  };
  for (const auto& [sql, refusal] : cases) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(RunFailure(*session_, sql), refusal);
  }
  EXPECT_EQ(RunFailure(*session_, "SELECT (D2 - D1) DAY FROM SALES.TY WHERE K < 4"), "");
  // One shape, three statements, as written and as the program's cursor
  // opens a shape seen before: each is named by its own literal.
  for (const testing_odbc::TRunBy by : {testing_odbc::TRunBy::AsWritten, testing_odbc::TRunBy::Opened})
    for (const char* year : {"2200", "2300", "2125"}) {
      SCOPED_TRACE(year);
      const std::string difference = std::string("(DATE '") + year + "-01-01' - D1) YEAR TO MONTH";
      EXPECT_EQ(testing_odbc::AnswerOf(*session_, "SELECT " + difference + " FROM SALES.TY WHERE K = 1", by).error,
                wider(std::string("(DATE '") + year + "-01-01' - D1) YEAR(3) TO MONTH", difference));
    }
  EXPECT_EQ(testing_odbc::DirectQuery(*session_, "SELECT C FROM SALES.TY WHERE K = 4"), (Rows{{"100 00:00:00"}}));
  // A view or check kept before the form was written beside it computes
  // as it did.
  EXPECT_EQ(testing_odbc::SqliteQuery(*session_, "SELECT STANDIN_DATETIME_DIFFERENCE_3('2024-01-04', '2024-01-01', 2, 6)"),
            (Rows{{"3 00:00:00"}}));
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
