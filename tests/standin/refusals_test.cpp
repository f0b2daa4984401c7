// Refusals that name what the user wrote and what to write instead, each
// with one code for one fault: a FILTER clause, SQLite's index form with a
// table of a schema or without the user's schema, a difference of two
// timestamps without its interval's fields, a missing schema, a CAST to a
// type the server does not have, SQLite's pragma tables.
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

}  // namespace
