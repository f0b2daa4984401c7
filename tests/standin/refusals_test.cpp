// Refusals that name what the user wrote and what to write instead, each
// with one code for one fault: a FILTER clause, SQLite's index form with a
// table of a schema or without the user's schema, a difference of two
// timestamps without its interval's fields, a missing schema, a CAST to a
// type the server does not have, SQLite's pragma tables; values of the
// types an operator or function does not take.
#include <gtest/gtest.h>

#include <string>

#include "odbc_fixture.h"
#include "session_script.h"
#include "statements_fixture.h"

namespace {

using testing_odbc::AnswerOf;
using testing_odbc::RunFailure;
using testing_statements::Rows;
using testing_statements::Statements;

const std::string kRefusedBy = "[Symfoware Stand-in] ";
const std::string kRefusedFilter =
    "JYP9125E 集合関数にFILTER句は指定できません。条件はCASE式で集合関数の引数に指定してください(COUNT(CASE WHEN 条件 "
    "THEN 1 END)、SUM(CASE WHEN 条件 THEN 値 END)): FILTER";
const std::string kRefusedSchema = "JYP9020E スキーマが存在しません: ";
const std::string kRefusedIndexTable = "JYP9126E ONの後の表名にはスキーマ名を指定できません: ";
const std::string kIndexFormsTaken = "。次のどちらかの形で指定してください: ";
// The form taken, then the form written.
std::string RefusedDifference(const std::string& taken, const std::string& written) {
  return "JYP9089E この日時または時間隔の演算と変換は指定できません(二つの日時の差は " + taken + " と指定してください): " +
         written;
}
const std::string kRefusedTable = "JYP7202E 表またはビューが存在しません: ";
const std::string kRefusedType = "JYP9073E このデータ型は指定できません: ";

TEST_F(Statements, ARefusalNamesWhatWasWrittenAndWhatToWriteInstead) {
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.T (A INTEGER, D DATE, D2 DATE, TM TIME, TM2 TIME, TS TIMESTAMP, "
                                  "T2 TIMESTAMP)"),
            "");
  struct Case {
    std::string sql;
    std::string refusal;  // "" where taken
  } cases[] = {
      {"SELECT COUNT(*) FILTER (WHERE A > 0) FROM SALES.T", kRefusedFilter},
      {"SELECT SUM(A) FILTER (WHERE A > 0) FROM SALES.T GROUP BY TS", kRefusedFilter},
      {"SELECT COUNT(CASE WHEN A > 0 THEN 1 END), SUM(CASE WHEN A > 0 THEN A END) FROM SALES.T", ""},
      // ADMIN has no schema of its own: its table T is not there.
      {"CREATE INDEX X ON T (A)", kRefusedTable + "ADMIN.T"},
      {"CREATE INDEX X ON SALES.NOSUCH (A)", kRefusedIndexTable + "ON SALES.NOSUCH" + kIndexFormsTaken +
                                                 "CREATE INDEX SALES.X ON NOSUCH (...), CREATE INDEX SALES.NOSUCH.X KEY (...)"},
      {"CREATE INDEX SALES.X ON SALES.T (A)",
       kRefusedIndexTable + "ON SALES.T" + kIndexFormsTaken + "CREATE INDEX SALES.X ON T (...), CREATE INDEX SALES.T.X KEY (...)"},
      {"CREATE INDEX SALES.X ON T (A)", ""},
      {"CREATE INDEX SALES.T.Y KEY (A)", ""},
      {"SELECT TS - T2 FROM SALES.T",
       RefusedDifference("(TS - T2) DAY TO SECOND", "TIMESTAMP - TIMESTAMP")},
      {"SELECT A FROM SALES.T WHERE D2 - D > INTERVAL '9' DAY",
       RefusedDifference("(D2 - D) DAY", "DATE - DATE")},
      {"SELECT TM - TM2 FROM SALES.T", RefusedDifference("(TM - TM2) HOUR TO SECOND", "TIME - TIME")},
      {"SELECT (TS - T2) DAY TO SECOND FROM SALES.T", ""},
      // One missing schema, one code, whatever is made in it.
      {"CREATE TABLE NOSUCH.T (A INTEGER)", kRefusedSchema + "NOSUCH"},
      {"CREATE VIEW NOSUCH.V AS SELECT A FROM SALES.T", kRefusedSchema + "NOSUCH"},
      {"CREATE SEQUENCE NOSUCH.Q", kRefusedSchema + "NOSUCH"},
      {"CREATE TRIGGER NOSUCH.TG AFTER INSERT ON SALES.T FOR EACH ROW DELETE FROM SALES.T", kRefusedSchema + "NOSUCH"},
      {"CREATE PROCEDURE NOSUCH.P() BEGIN DELETE FROM SALES.T; END", kRefusedSchema + "NOSUCH"},
      {"SELECT CAST(A AS TEXT) FROM SALES.T", kRefusedType + "TEXT"},
      {"SELECT CAST(CAST(A AS VARCHAR(3)) AS BIGINT) FROM SALES.T", kRefusedType + "BIGINT"},
      {"CREATE TABLE SALES.X (A TEXT)", kRefusedType + "TEXT"},
      {"SELECT CAST(A AS CHARACTER VARYING(3)), CAST(A AS DOUBLE PRECISION), CAST(A AS DECIMAL(5, 1)) FROM SALES.T",
       ""},
      {"SELECT * FROM pragma_table_info('T')", kRefusedTable + "PRAGMA_TABLE_INFO"},
      {"SELECT A FROM SALES.T JOIN pragma_table_info('T') ON 1 = 1", kRefusedTable + "PRAGMA_TABLE_INFO"},
      {"SELECT * FROM SALES.pragma_table_info('T')", kRefusedTable + "SALES.PRAGMA_TABLE_INFO"},
      {"SELECT name FROM pragma_function_list", kRefusedTable + "ADMIN.PRAGMA_FUNCTION_LIST"},
      {"CREATE TABLE SALES.PRAGMA_TABLE_INFO (C INTEGER)", ""},
      {"SELECT C FROM SALES.PRAGMA_TABLE_INFO", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(RunFailure(*session_, c.sql), c.refusal.empty() ? "" : kRefusedBy + c.refusal);
  }
  EXPECT_EQ(AnswerOf(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_INDEX").rows, (Rows{{"2"}}));
}

// An operand of a type its operator or function does not take is refused
// naming the form written and how to write it: a string in arithmetic, a
// date in a string's function, a date compared with a number or with a
// string that holds no date.
TEST_F(Statements, ARefusalOfAnOperandNamesItsTypeAndTheFormToWrite) {
  for (const char* sql : {"CREATE TABLE SALES.V (A INTEGER, C CHAR(3), D DATE, TS TIMESTAMP)",
                          "INSERT INTO SALES.V VALUES (1, 'abc', DATE '2024-01-31', TIMESTAMP '2024-01-31 10:00:00')"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  const std::string textArithmetic =
      "JYP9131E 文字列は算術演算に指定できません(数値にするには CAST(... AS DECIMAL(p,s)) などを指定してください): ";
  const std::string stringOfDate =
      "JYP9132E 日時または時間隔は文字列の演算に指定できません(文字列にするには CAST(... AS CHARACTER(n)) "
      "を指定してください): ";
  const std::string comparedNumber =
      "JYP9089E この日時または時間隔の演算と変換は指定できません(日時は同じ型の値か DATE '2024-01-31' "
      "などの日時リテラルと比較してください): ";
  const std::string comparedText = "JYP5017E 日時と比較する文字列が日時の値ではありません(";
  const struct {
    const char* sql;
    std::string refusal;  // "" where taken
  } cases[] = {
      {"SELECT C + 1 FROM SALES.V", textArithmetic + "C + 1"},
      {"SELECT A FROM SALES.V WHERE 'abc' * A > 0", textArithmetic + "'abc' * A"},
      {"SELECT CAST(C AS INTEGER) + 1 FROM SALES.V WHERE C <> 'abc'", ""},
      {"SELECT D || '!' FROM SALES.V", stringOfDate + "DATE || '!'"},
      {"SELECT UPPER(TS) FROM SALES.V", stringOfDate + "UPPER(TIMESTAMP)"},
      {"SELECT CAST(TS AS CHARACTER(19)) || '!' FROM SALES.V", ""},
      {"SELECT A FROM SALES.V WHERE D >= 20240101", comparedNumber + "DATE >= 20240101"},
      {"SELECT A FROM SALES.V WHERE D = '2024/01/31'",
       comparedText + "DATE 'YYYY-MM-DD' の形で指定してください): '2024/01/31'"},
      {"SELECT A FROM SALES.V WHERE TS < '2024-02-01'",
       comparedText + "TIMESTAMP 'YYYY-MM-DD hh:mm:ss' の形で指定してください): '2024-02-01'"},
      {"SELECT A FROM SALES.V WHERE D = '2024-01-31' AND TS < '2024-02-01 00:00:00'", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(AnswerOf(*session_, c.sql).error, c.refusal.empty() ? "" : kRefusedBy + c.refusal);
  }
}

}  // namespace
