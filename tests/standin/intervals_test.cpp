// Interval columns and literals as a server takes them: every qualifier a
// server has, catalogued with its fields and precisions; literals read
// against their qualifiers, signed either way; values written into a
// column checked against its fields and precisions and kept in one form,
// so they compare and order by value. (A statement's kept decision checks
// them as one decided in full: keptshape_test.cpp.)
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "statements_fixture.h"
#include "standin/symfoware/session/standin.h"

namespace standin_intervals {

using testing_statements::Rows;
using testing_odbc::DirectQuery;
using testing_odbc::RunFailure;

const char kIntervalUnknownType[] = "JYP9073E";
const char kIntervalBadSize[] = "JYP9091E";
const char kIntervalNotOfType[] = "JYP5017E";
const char kIntervalOutOfRange[] = "JYP5016E";
const char kIntervalArithmeticCode[] = "JYP9089E";

// A failure as its code alone ("" for none).
std::string IntervalCodeOf(const std::string& failure) {
  const size_t code = failure.find("JYP");
  return code == std::string::npos ? failure : failure.substr(code, std::strlen("JYP0000E"));
}

class Intervals : public testing_statements::Statements {
 protected:
  // A query as the program runs it: rewritten by the session.
  Rows Query(const std::string& sql) {
    Rows rows = testing_odbc::RewrittenQuery(*session_, sql);
    session_->StatementDone();
    return rows;
  }
  // The column C of SALES.<table> as the catalogue lists it:
  // DATA_TYPE|NUMERIC_PRECISION|NUMERIC_SCALE|NUMERIC_RADIX, "-" for NULL.
  std::string Listed(const std::string& table) {
    const Rows rows = DirectQuery(
        *session_,
        "SELECT C.DATA_TYPE || '|' || COALESCE(C.NUMERIC_PRECISION, '-') || '|' || COALESCE(C.NUMERIC_SCALE, '-') "
        "|| '|' || COALESCE(C.NUMERIC_RADIX, '-') FROM RDBII_SYSTEM.RDBII_COLUMN C JOIN RDBII_SYSTEM.RDBII_TABLE T "
        "ON T.TABLE_CODE = C.TABLE_CODE WHERE T.SCHEMA_NAME = 'SALES' AND T.TABLE_NAME = '" + table +
            "' AND C.COLUMN_NAME = 'C'");
    return rows.size() == 1 ? rows[0][0] : "rows: " + std::to_string(rows.size());
  }

};

// Every qualifier, with and without its precisions, in CREATE TABLE and in
// ALTER TABLE ADD: catalogued with its fields' number, its leading
// precision (2 where none is written) and the fraction digits written for
// SECOND; qualifiers and sizes a server does not have are refused.
TEST_F(Intervals, EveryQualifierIsCataloguedWithItsPrecisions) {
  const struct {
    const char* type;
    const char* listed;
  } cases[] = {
      {"INTERVAL YEAR", "IT|2|-|1"},
      {"INTERVAL MONTH(4)", "IT|4|-|2"},
      {"INTERVAL DAY", "IT|2|-|3"},
      {"INTERVAL HOUR(3)", "IT|3|-|4"},
      {"INTERVAL MINUTE", "IT|2|-|5"},
      {"INTERVAL SECOND(3,2)", "IT|3|2|6"},
      {"INTERVAL YEAR TO MONTH", "IT|2|-|7"},
      {"INTERVAL YEAR(4) TO MONTH", "IT|4|-|7"},
      {"INTERVAL DAY TO HOUR", "IT|2|-|8"},
      {"INTERVAL DAY(3) TO MINUTE", "IT|3|-|9"},
      {"INTERVAL DAY TO SECOND", "IT|2|-|10"},
      {"INTERVAL DAY(3) TO SECOND(2)", "IT|3|2|10"},
      {"INTERVAL HOUR TO MINUTE", "IT|2|-|11"},
      {"INTERVAL HOUR(4) TO SECOND", "IT|4|-|12"},
      {"INTERVAL MINUTE TO SECOND(0)", "IT|2|0|13"},
      {"interval day /* c */ to\nsecond ( 1 )", "IT|2|1|10"},
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(cases[n].type);
    const std::string created = "T" + std::to_string(n), added = "A" + std::to_string(n);
    ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES." + created + " (C " + cases[n].type + ")"), "");
    ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES." + added + " (K INTEGER)"), "");
    ASSERT_EQ(RunFailure(*session_, "ALTER TABLE SALES." + added + " ADD COLUMN C " + cases[n].type), "");
    EXPECT_EQ(Listed(created), cases[n].listed);
    EXPECT_EQ(Listed(added), cases[n].listed);
  }
  const struct {
    const char* type;
    const char* code;
  } refused[] = {
      {"INTERVAL YEAR TO DAY", kIntervalUnknownType}, {"INTERVAL DAY TO YEAR", kIntervalUnknownType},
      {"INTERVAL SECOND TO MINUTE", kIntervalUnknownType}, {"INTERVAL DAY(10)", kIntervalBadSize},
      {"INTERVAL DAY(0) TO HOUR", kIntervalBadSize}, {"INTERVAL DAY(2,1)", kIntervalBadSize},
      {"INTERVAL DAY TO HOUR(2)", kIntervalBadSize}, {"INTERVAL SECOND(2,10)", kIntervalBadSize},
  };
  for (const auto& r : refused)
    EXPECT_EQ(IntervalCodeOf(RunFailure(*session_, std::string("CREATE TABLE SALES.X (C ") + r.type + ")")), r.code) << r.type;
}

// Literals and texts written into columns of each kind: the value kept, in
// one form for its class, or the refusal, of the literal itself (named as
// written) or of the column's value (named by the column).
TEST_F(Intervals, ALiteralOrTextIsKeptInOneFormOrRefused) {
  for (const char* sql : {"CREATE TABLE SALES.V (K INTEGER, YM INTERVAL YEAR TO MONTH, Y INTERVAL YEAR, "
                          "DS INTERVAL DAY(3) TO SECOND, D2 INTERVAL DAY TO SECOND(2), HM INTERVAL HOUR TO MINUTE, "
                          "DH INTERVAL DAY TO HOUR, D INTERVAL DAY)"})
    ASSERT_EQ(RunFailure(*session_, sql), "");
  const struct {
    const char* column;
    const char* value;
    const char* kept;  // or the refusal's text
  } cases[] = {
      {"YM", "INTERVAL '1-2' YEAR TO MONTH", "1-02"},
      {"YM", "INTERVAL '1' YEAR", "1-00"},
      {"YM", "INTERVAL -'1-2' YEAR TO MONTH", "-1-02"},
      {"YM", "'1-2'", "1-02"},
      {"Y", "'5'", "5-00"},
      {"Y", "12", "12-00"},
      {"Y", "INTERVAL '1-6' YEAR TO MONTH", "2-00"},
      {"DS", "INTERVAL '3 04:05:06.5' DAY TO SECOND", "3 04:05:06.5"},
      {"DS", "INTERVAL '-1' DAY", "-1 00:00:00"},
      {"DS", "INTERVAL -'1' DAY", "-1 00:00:00"},
      {"DS", "INTERVAL -'-1' DAY", "1 00:00:00"},
      {"DS", "INTERVAL '100' DAY(3)", "100 00:00:00"},
      {"DS", "'999 23:59:59'", "999 23:59:59"},
      {"D2", "INTERVAL '1.005' SECOND", "0 00:00:01.01"},
      {"D2", "' 3 4:05:06 '", "3 04:05:06"},
      {"HM", "INTERVAL '90' MINUTE", "0 01:30:00"},
      {"HM", "'1:30'", "0 01:30:00"},
      {"HM", "'0 01:30:00'", "0 01:30:00"},
      {"DH", "INTERVAL '25' HOUR", "1 01:00:00"},
      {"D", "'-7'", "-7 00:00:00"},
      // refused literals, named as written
      {"YM", "INTERVAL '1-13' YEAR TO MONTH",
       "JYP5017E 時間隔リテラルに誤りがあります: INTERVAL '1-13' YEAR TO MONTH"},
      {"D", "INTERVAL '100' DAY", "JYP5016E 時間隔リテラルの先行フィールドが精度を超えています: INTERVAL '100' DAY"},
      {"D", "INTERVAL 'x' DAY", "JYP5017E 時間隔リテラルに誤りがあります: INTERVAL 'x' DAY"},
      {"D", "INTERVAL '1' YEAR TO DAY", "JYP5017E 時間隔リテラルに誤りがあります: INTERVAL '1' YEAR"},
      {"D", "INTERVAL '1' DAY(10)", "JYP5017E 時間隔リテラルに誤りがあります: INTERVAL '1' DAY"},
      {"HM", "INTERVAL '1:60' HOUR TO MINUTE", "JYP5017E 時間隔リテラルに誤りがあります: INTERVAL '1:60' HOUR TO MINUTE"},
      // refused values, named by the column
      {"YM", "INTERVAL '1' DAY", "JYP5017E 列のデータ型に変換できない値は格納できません: V.YM"},
      {"D", "INTERVAL '100' DAY(3)", "JYP5016E 列のデータ型の範囲を超える値は格納できません: V.D"},
      {"DS", "'12'", "JYP5017E 列のデータ型に変換できない値は格納できません: V.DS"},
      {"DS", "'abc'", "JYP5017E 列のデータ型に変換できない値は格納できません: V.DS"},
      {"YM", "'1-12'", "JYP5017E 列のデータ型に変換できない値は格納できません: V.YM"},
      {"D", "'100'", "JYP5016E 列のデータ型の範囲を超える値は格納できません: V.D"},
      {"D2", "'99 23:59:59.999'", "JYP5016E 列のデータ型の範囲を超える値は格納できません: V.D2"},
      {"HM", "'1:60'", "JYP5017E 列のデータ型に変換できない値は格納できません: V.HM"},
      {"HM", "X'01'", "JYP5017E 列のデータ型に変換できない値は格納できません: V.HM"},
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    const std::string column = cases[n].column, k = std::to_string(n);
    SCOPED_TRACE(column + " " + cases[n].value);
    const std::string failure =
        RunFailure(*session_, "INSERT INTO SALES.V (K, " + column + ") VALUES (" + k + ", " + cases[n].value + ")");
    const bool refused = std::string(cases[n].kept).starts_with("JYP");
    if (refused) {
      EXPECT_NE(failure.find(cases[n].kept), std::string::npos) << failure;
      continue;
    }
    ASSERT_EQ(failure, "");
    EXPECT_EQ(DirectQuery(*session_, "SELECT " + column + " FROM SALES.V WHERE K = " + k), (Rows{{cases[n].kept}}));
    // UPDATE checks and keeps a value alike.
    ASSERT_EQ(RunFailure(*session_, "UPDATE SALES.V SET " + column + " = NULL WHERE K = " + k), "");
    ASSERT_EQ(RunFailure(*session_, "UPDATE SALES.V SET " + column + " = " + cases[n].value + " WHERE K = " + k), "");
    EXPECT_EQ(DirectQuery(*session_, "SELECT " + column + " FROM SALES.V WHERE K = " + k), (Rows{{cases[n].kept}}));
  }
  EXPECT_EQ(IntervalCodeOf(RunFailure(*session_, "UPDATE SALES.V SET D = '100'")), kIntervalOutOfRange);
  EXPECT_EQ(IntervalCodeOf(RunFailure(*session_, "UPDATE SALES.V SET YM = 'abc'")), kIntervalNotOfType);
}

// Intervals of one class compare and order by value whatever qualifier
// wrote them, also in a copy and a view; arithmetic a server does not take
// is refused naming the form.
TEST_F(Intervals, ValuesCompareAndOrderByValue) {
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.O (K INTEGER, C INTERVAL DAY(3) TO SECOND, P DATE)"), "");
  const char* const values[] = {"INTERVAL '10' DAY", "INTERVAL '9' DAY", "INTERVAL -'1' DAY", "INTERVAL '90' MINUTE",
                                "INTERVAL '0.5' SECOND", "INTERVAL '-0:30' HOUR TO MINUTE"};
  for (size_t n = 0; n < std::size(values); ++n)
    ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.O (K, C) VALUES (" + std::to_string(n) + ", " + values[n] + ")"),
              "")
        << values[n];
  EXPECT_EQ(Query("SELECT K FROM SALES.O ORDER BY C"), (Rows{{"2"}, {"5"}, {"4"}, {"3"}, {"1"}, {"0"}}));
  EXPECT_EQ(Query("SELECT K FROM SALES.O WHERE C > INTERVAL '1' HOUR ORDER BY K"), (Rows{{"0"}, {"1"}, {"3"}}));
  EXPECT_EQ(Query("SELECT K FROM SALES.O WHERE C = INTERVAL '1:30' HOUR TO MINUTE"), (Rows{{"3"}}));
  EXPECT_EQ(Query("SELECT MIN(C), MAX(C) FROM SALES.O"), (Rows{{"-1 00:00:00", "10 00:00:00"}}));
  // A table made from the query and a view over it keep the type and its order.
  for (const char* sql : {"CREATE TABLE SALES.COPIED AS SELECT K, C FROM SALES.O", "CREATE VIEW SALES.SEEN AS SELECT K, C FROM SALES.O"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  for (const char* copy : {"COPIED", "SEEN"}) {
    EXPECT_EQ(Listed(copy), "IT|3|-|10") << copy;
    EXPECT_EQ(Query(std::string("SELECT K FROM SALES.") + copy + " ORDER BY C"),
              (Rows{{"2"}, {"5"}, {"4"}, {"3"}, {"1"}, {"0"}}))
        << copy;
  }
  // Forms a server does not take, named by their types.
  const struct {
    const char* sql;
    const char* form;
  } refused[] = {
      {"SELECT P + P FROM SALES.O", "DATE + DATE"},
      {"SELECT CAST('1' AS INTERVAL DAY TO YEAR) FROM SALES.O", "AS INTERVAL DAY TO YEAR"},
      {"SELECT K FROM SALES.O X WHERE X.P - X.C IS NULL", "DATE - INTERVAL DAY TO SECOND"},
      {"UPDATE SALES.O SET C = C * C", "INTERVAL DAY TO SECOND * INTERVAL DAY TO SECOND"},
      // A CHECK is typed as a row statement is.
      {"CREATE TABLE SALES.C (D DATE CHECK (D + D > D))", "DATE + DATE"},
      {"CREATE TABLE SALES.C (D DATE, I INTERVAL DAY, CHECK (D - I > I))", "DATE > INTERVAL DAY"},
      // A DEFAULT or key is computed by SQLite alone.
      {"CREATE INDEX SALES.O.IXD KEY(CAST(C AS INTERVAL DAY))", "CAST(C AS INTERVAL DAY)"},
      {"ALTER TABLE SALES.O ADD COLUMN N INTERVAL DAY DEFAULT (P - DATE '2000-01-01') DAY",
       "(P - DATE '2000-01-01') DAY"},
  };
  for (const auto& r : refused) {
    const std::string failure = RunFailure(*session_, r.sql);
    EXPECT_EQ(IntervalCodeOf(failure), kIntervalArithmeticCode) << r.sql;
    EXPECT_TRUE(failure.ends_with(std::string(": ") + r.form)) << failure;
  }
  // A CHECK computing with intervals holds by their values.
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.C (D DATE CHECK (D > DATE '2000-01-01' + INTERVAL '1' DAY))"),
            "");
  EXPECT_EQ(RunFailure(*session_, "INSERT INTO SALES.C VALUES (DATE '2000-01-03')"), "");
  EXPECT_NE(RunFailure(*session_, "INSERT INTO SALES.C VALUES (DATE '2000-01-02')").find("JYP5019E"), std::string::npos);
  EXPECT_EQ(Query("SELECT D FROM SALES.C"), (Rows{{"2000-01-03"}}));
}

// Arithmetic with dates, times, timestamps and intervals as a server
// computes it, on one row of values and one of NULLs: each result keeps
// its type, a day the month lacks or a value past the calendar is refused
// as out of range, and a form a server does not take is refused by its
// types. Computed intervals compare by value.
TEST_F(Intervals, DateArithmeticWithIntervalsComputesAsAServer) {
  for (const char* sql :
       {"CREATE TABLE SALES.A (K INTEGER, D DATE, TS TIMESTAMP, T TIME, YM INTERVAL YEAR TO MONTH, "
        "DS INTERVAL DAY(3) TO SECOND, H INTERVAL HOUR(3), LD DATE)",
        "INSERT INTO SALES.A VALUES (1, DATE '2024-01-31', TIMESTAMP '2024-02-29 23:30:00', TIME '23:30:00', "
        "INTERVAL '1-1' YEAR TO MONTH, INTERVAL '1 12:00:00' DAY TO SECOND, INTERVAL '5' HOUR, DATE '9999-12-31')",
        "INSERT INTO SALES.A (K) VALUES (2)"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  const struct {
    const char* expression;
    const char* value;  // or the start of the refusal
    bool ofConstants = false;  // reads no column, so never NULL
  } cases[] = {
      // A date moved by days, months and years keeps its type.
      {"D + INTERVAL '1' DAY", "2024-02-01"},
      {"D - INTERVAL '31' DAY", "2023-12-31"},
      {"INTERVAL '29' DAY + D", "2024-02-29"},
      {"DATE '2023-02-28' + INTERVAL '1' DAY", "2023-03-01", true},
      {"DATE '2024-02-29' + INTERVAL '1' YEAR", "JYP5016E"},
      {"DATE '2024-02-29' + INTERVAL '4' YEAR", "2028-02-29", true},
      {"D + INTERVAL '1' MONTH", "JYP5016E"},
      {"D + INTERVAL '2' MONTH", "2024-03-31"},
      {"D - INTERVAL '1-1' YEAR TO MONTH", "2022-12-31"},
      {"D + YM", "JYP5016E"},
      {"LD + INTERVAL '1' DAY", "JYP5016E"},
      {"LD - INTERVAL '9998-11' YEAR(4) TO MONTH", "0001-01-31"},
      {"DATE '0001-01-01' - INTERVAL '1' DAY", "JYP5016E"},
      {"CURRENT_DATE + INTERVAL '0' DAY = CURRENT_DATE", "1", true},
      // A timestamp by any interval; a time around its day.
      {"TS + INTERVAL '30' MINUTE", "2024-03-01 00:00:00"},
      {"TS + INTERVAL '1' YEAR", "JYP5016E"},
      {"TS - DS", "2024-02-28 11:30:00"},
      {"TS + INTERVAL '0.25' SECOND", "2024-02-29 23:30:00.25"},
      {"T + INTERVAL '1' HOUR", "00:30:00"},
      {"T - H", "18:30:00"},
      {"T - INTERVAL '24' HOUR", "23:30:00"},
      // Intervals of one class added, multiplied and divided.
      {"YM + INTERVAL '11' MONTH", "2-00"},
      {"DS - H", "1 07:00:00"},
      {"H * 2", "0 10:00:00"},
      {"3 * YM", "3-03"},
      {"DS / 4", "0 09:00:00"},
      {"YM / 2", "0-07"},
      {"-DS", "-1 12:00:00"},
      {"DS / 0", "JYP5025E"},
      {"INTERVAL '999999999' DAY(9) + INTERVAL '1' DAY", "JYP5016E"},
      {"DS * 2 > INTERVAL '2' DAY", "1"},
      {"(DS * 10) < INTERVAL '9' DAY", "0"},
      // A function whose value is one of its arguments' has their type.
      {"COALESCE(D, D) + INTERVAL '1' DAY", "2024-02-01"},
      {"COALESCE(YM, YM) * 2", "2-02"},
      {"MAX(YM) * 2", "2-02"},
      {"NVL(DS, NULL) / 4", "0 09:00:00"},
      {"COALESCE(T, TIME '00:00:00') - H", "18:30:00"},
      {"COALESCE(D, D) + 1", "JYP9089E"},
      {"COALESCE(D, D) - COALESCE(D, D)", "JYP9089E"},
      {"NULLIF(YM, YM) + DS", "JYP9089E"},
      // The time between two dates or timestamps in a qualifier's fields.
      {"(D - DATE '2024-01-01') DAY", "30 00:00:00"},
      {"(DATE '2024-03-30' - D) MONTH", "0-01"},
      {"(DATE '2024-03-31' - D) YEAR TO MONTH", "0-02"},
      {"(D - TS) DAY TO SECOND", "-29 23:30:00"},
      {"(D - DATE '2023-01-01') DAY(2)", "JYP5016E"},
      {"(T - TIME '20:00:00') HOUR TO MINUTE", "0 03:30:00"},
      // CAST of strings and numbers.
      {"CAST('1:30' AS INTERVAL HOUR TO MINUTE)", "0 01:30:00", true},
      {"CAST(12 AS INTERVAL MONTH)", "1-00", true},
      {"CAST('-3' AS INTERVAL DAY) + D", "2024-01-28"},
      {"CAST('100' AS INTERVAL DAY)", "JYP5024E"},
      {"CAST('abc' AS INTERVAL DAY)", "JYP5017E"},
      {"CAST(5 AS INTERVAL DAY TO HOUR)", "JYP5017E"},
      {"CAST(0.1 AS INTERVAL SECOND)", "0 00:00:00.1", true},
      // The functions the rewrite writes, called by hand: no user's to call.
      {"STANDIN_INTERVAL_ARITH('', T, H, 0, 0)", "JYP3513E"},
      {"STANDIN_INTERVAL_CAST_3('1', 2147483647, 0)", "JYP3513E"},
      // Wrong classes and forms a server does not take.
      {"D + INTERVAL '1' HOUR", "JYP9089E"},
      {"D + DS", "JYP9089E"},
      {"DATE '2024-02-28' + INTERVAL '24' HOUR", "JYP9089E", true},
      {"TIME '10:00:00' + INTERVAL '1' DAY", "JYP9089E", true},
      {"T + YM", "JYP9089E"},
      {"T + INTERVAL '1' DAY", "JYP9089E"},
      {"YM + DS", "JYP9089E"},
      {"D - D", "JYP9089E"},
      {"D + 1", "JYP9089E"},
      {"2 - YM", "JYP9089E"},
      {"YM / YM", "JYP9089E"},
      {"-D", "JYP9089E"},
      {"(T - D) DAY", "JYP9089E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    const std::string expected = c.value;
    std::string failure;
    Rows rows;
    try {
      rows = Query(std::string("SELECT ") + c.expression + " FROM SALES.A WHERE K = 1");
    } catch (const platform::SqlError& e) {
      failure = e.what();
    }
    if (expected.starts_with("JYP")) {
      EXPECT_EQ(IntervalCodeOf(failure), expected) << failure;
      continue;
    }
    ASSERT_EQ(failure, "");
    EXPECT_EQ(rows, (Rows{{expected}}));
    // A NULL operand gives NULL.
    if (!c.ofConstants) {
      EXPECT_EQ(Query(std::string("SELECT (") + c.expression + ") IS NULL FROM SALES.A WHERE K = 2"), (Rows{{"1"}}));
    }
  }
  // A date moved out of range names the values, a difference past its
  // leading precision the form written (after the one that holds it), a
  // form a server does not take the types.
  for (const auto& [expression, named] :
       {std::pair{"DATE '2024-02-29' + INTERVAL '1' YEAR", "JYP5016E 日時または時間隔の演算の結果が範囲を超えています: "
                                                            "2024-02-29 + 1-00"},
        std::pair{"(D - DATE '2023-01-01') DAY(2)",
                  "(先行フィールドの精度を広げるには (D - DATE '2023-01-01') DAY(3) と指定してください): "
                  "(D - DATE '2023-01-01') DAY(2)"},
        std::pair{"T + YM", "JYP9089E この日時または時間隔の演算と変換は指定できません: TIME + INTERVAL YEAR TO MONTH"}}) {
    try {
      Query(std::string("SELECT ") + expression + " FROM SALES.A WHERE K = 1");
      ADD_FAILURE() << expression;
    } catch (const platform::SqlError& e) {
      EXPECT_TRUE(std::string(e.what()).ends_with(named)) << e.what();
    }
  }
  // A view and a table made of a query compute as the query does.
  for (const char* sql : {"CREATE VIEW SALES.AV AS SELECT K, D + INTERVAL '2' MONTH M, (D - DATE '2024-01-01') DAY N "
                          "FROM SALES.A",
                          "CREATE TABLE SALES.AC AS SELECT K, TS FROM SALES.A WHERE TS - INTERVAL '1' HOUR > "
                          "TIMESTAMP '2024-02-29 22:00:00'"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  EXPECT_EQ(Query("SELECT M, N FROM SALES.AV WHERE K = 1"), (Rows{{"2024-03-31", "30 00:00:00"}}));
  EXPECT_EQ(Query("SELECT K, TS FROM SALES.AC"), (Rows{{"1", "2024-02-29 23:30:00"}}));
  // Results stored keep their type, checked as their columns check them.
  ASSERT_EQ(RunFailure(*session_, "UPDATE SALES.A SET D = D + INTERVAL '1' DAY, YM = YM * 2, "
                                  "TS = TS + INTERVAL '1' DAY WHERE K = 1"),
            "");
  EXPECT_EQ(DirectQuery(*session_, "SELECT D, YM, TS FROM SALES.A WHERE K = 1"),
            (Rows{{"2024-02-01", "2-02", "2024-03-01 23:30:00"}}));
  EXPECT_EQ(IntervalCodeOf(RunFailure(*session_, "UPDATE SALES.A SET H = H * 200 WHERE K = 1")), kIntervalOutOfRange);
}

}  // namespace standin_intervals
