// Interval columns and literals as a server takes them: every qualifier a
// server has, catalogued with its fields and precisions; literals read
// against their qualifiers, signed either way; values written into a
// column checked against its fields and precisions and kept in one form,
// so they compare and order by value. (A statement's kept decision checks
// them as one decided in full: statements_test.cpp.)
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/session/standin.h"

namespace standin_intervals {

using Rows = std::vector<std::vector<std::string>>;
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

class Intervals : public ::testing::Test {
 protected:
  void SetUp() override {
    odbc_.CreateStandin("ADMIN", "secret");
    session_ = Open();
    testing_odbc::RunDdl(*session_, "CREATE SCHEMA SALES");
  }
  static std::unique_ptr<platform::SqlSession> Open() {
    return symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  }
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

  testing_odbc::OdbcFixture odbc_;
  std::unique_ptr<platform::SqlSession> session_;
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
// wrote them, also in a copy and a view; arithmetic with an interval
// literal or column and a CAST to an interval type are refused naming the
// form.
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
  const struct {
    const char* sql;
    const char* form;
  } refused[] = {
      {"SELECT P + INTERVAL '1' DAY FROM SALES.O", "INTERVAL '1' DAY"},
      {"SELECT INTERVAL '1' DAY * 2 FROM SALES.O", "INTERVAL '1' DAY"},
      {"UPDATE SALES.O SET P = P - INTERVAL '1-2' YEAR TO MONTH", "INTERVAL '1-2' YEAR TO MONTH"},
      {"SELECT CAST('1' AS INTERVAL DAY) FROM SALES.O", "AS INTERVAL DAY"},
      {"SELECT CAST(C AS /* c */ INTERVAL HOUR(3) TO MINUTE) FROM SALES.O", "AS INTERVAL HOUR(3) TO MINUTE"},
      {"SELECT CAST(C AS INTERVAL DAY TO SECOND(2)) FROM SALES.O", "AS INTERVAL DAY TO SECOND(2)"},
      // SQLite would compute with an interval column's text as a number.
      {"SELECT C + C FROM SALES.O", "C +"},
      {"SELECT K FROM SALES.O X WHERE X.P - X.C IS NULL", "- C"},
      {"UPDATE SALES.O SET C = C * 2", "C *"},
  };
  for (const auto& r : refused) {
    const std::string failure = RunFailure(*session_, r.sql);
    EXPECT_EQ(IntervalCodeOf(failure), kIntervalArithmeticCode) << r.sql;
    EXPECT_TRUE(failure.ends_with(std::string(": ") + r.form)) << failure;
  }
}

}  // namespace standin_intervals
