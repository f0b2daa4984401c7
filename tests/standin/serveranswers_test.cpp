// Statements a user writes as to a server, each with the server's answer:
// its rows, or its refusal naming what was written and what to write
// instead. The cases the typing, sequence, definition and refusal tests
// pin elsewhere are not repeated here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "statements_fixture.h"

namespace standin_server_answers {

using testing_odbc::AnswerOf;
using testing_statements::Rows;
// A data source with schema SALES and its administrator's session.
using ServerAnswers = testing_statements::Statements;

const std::string kRefusedBy = "[Symfoware Stand-in] ";
const std::string kDifference =
    "JYP9089E この日時または時間隔の演算と変換は指定できません(二つの日時の差は ";
const std::string kDifferenceTail = " と指定してください): ";
const std::string kOverflow = "JYP5016E 日時または時間隔の演算の結果が範囲を超えています: ";
const std::string kNegativeLength = "JYP5026E SUBSTRING の長さに負の値は指定できません: ";
const std::string kNoFunction = "JYP9050E 関数が存在しません: ";

struct TServerAnswer {
  std::string sql;
  Rows rows;              // the answer where taken (a NULL reads as "")
  std::string refusal{};  // the refusal but its source, "" where taken
  bool rolledBack{};      // run in a transaction then rolled back
};

// Each statement runs in its turn, in AutoCommit unless rolled back.
TEST_F(ServerAnswers, EachStatementGetsTheServersAnswer) {
  for (const char* ddl : {"CREATE SCHEMA ADMIN", "CREATE SEQUENCE ADMIN.SQ",
                          "CREATE TABLE ADMIN.K (ID INTEGER NOT NULL, N CHAR(1), PRIMARY KEY (ID))",
                          "CREATE TABLE SALES.T (K INTEGER, D DATE, TS TIMESTAMP)",
                          "INSERT INTO SALES.T VALUES (1, DATE '2024-01-31', TIMESTAMP '2024-01-31 10:20:30')"})
    ASSERT_EQ(testing_odbc::RunFailure(*session_, ddl), "") << ddl;
  const std::string one = " FROM SALES.T WHERE K = 1";
  const std::vector<TServerAnswer> answers = {
      // Two dates' difference is an interval of the fields written; 2023
      // has 365 days, past DAY's two digits, refused naming the form
      // written and the one that holds it.
      {"SELECT DATE '2024-01-01' - DATE '2023-01-01'" + one, {},
       kDifference + "(DATE '2024-01-01' - DATE '2023-01-01') DAY" + kDifferenceTail + "DATE - DATE"},
      {"SELECT (DATE '2024-01-01' - DATE '2023-01-01') DAY(3)" + one, {{"365 00:00:00"}}},
      {"SELECT (DATE '2024-01-01' - DATE '2023-01-01') DAY" + one, {},
       kOverflow.substr(0, kOverflow.rfind(": ")) +
           "(先行フィールドの精度を広げるには (DATE '2024-01-01' - DATE '2023-01-01') DAY(3) と指定してください): "
           "(DATE '2024-01-01' - DATE '2023-01-01') DAY"},
      {"SELECT K" + one + " AND (DATE '2024-01-01' - DATE '2023-01-01') DAY(3) > INTERVAL '99' DAY", {{"1"}}},
      // A CAST between dates and timestamps keeps what the target holds.
      {"SELECT CAST(D AS DATE), CAST(TS AS TIMESTAMP), CAST(DATE '2024-01-31' AS TIMESTAMP)" + one,
       {{"2024-01-31", "2024-01-31 10:20:30", "2024-01-31 00:00:00"}}},
      {"SELECT CAST(TIMESTAMP '2024-01-31 23:59:59' AS DATE), CAST(TIMESTAMP '2024-01-31 23:59:59' AS TIME)" + one,
       {{"2024-01-31", "23:59:59"}}},
      {"SELECT K" + one + " AND CAST(TIMESTAMP '2024-01-31 23:59:59' AS DATE) = DATE '2024-01-31'", {{"1"}}},
      // The standard's string and interval forms over literals.
      {"SELECT SUBSTRING('abcde' FROM -1 FOR 3), SUBSTRING('abcde' FROM -1 FOR 2)" + one, {{"a", ""}}},
      {"SELECT SUBSTRING('abcde' FROM 1 FOR -1)" + one, {}, kNegativeLength + "-1"},
      {"SELECT EXTRACT(MONTH FROM INTERVAL '1-2' YEAR TO MONTH), EXTRACT(YEAR FROM INTERVAL -'1-2' YEAR TO MONTH)" +
           one,
       {{"2", "-1"}}},
      // 3.5 months are 4, half away from zero; a ninth digit of a second kept.
      {"SELECT INTERVAL '10' MONTH * 0.35, INTERVAL '10' MONTH * 0.25" + one, {{"0-04", "0-03"}}},
      {"SELECT INTERVAL '1.123456789' SECOND(2,9) * 1" + one, {{"0 00:00:01.123456789"}}},
      // A sequence of the user's schema feeds a key one number a row; a
      // number rolled back is not handed out again.
      {"INSERT INTO K VALUES (SQ.NEXTVAL, 'a')", {}},
      {"INSERT INTO K VALUES (SQ.NEXTVAL, 'b')", {}},
      {"INSERT INTO K (N, ID) VALUES ('c', SQ.NEXTVAL)", {}},
      {"SELECT ID, N FROM K ORDER BY ID", {{"1", "a"}, {"2", "b"}, {"3", "c"}}},
      {"INSERT INTO K VALUES (SQ.NEXTVAL, 'd')", {}, "", true},
      {"INSERT INTO K VALUES (SQ.NEXTVAL, 'e')", {}},
      {"SELECT ID, N FROM K ORDER BY ID", {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"5", "e"}}},
      // SQLite's pragma functions are no server's, named as called (a name
      // read as the server reads it, in upper case).
      {"SELECT pragma_table_info('T')" + one, {}, kNoFunction + "PRAGMA_TABLE_INFO('T')"},
  };
  for (const TServerAnswer& a : answers) {
    SCOPED_TRACE(a.sql);
    if (a.rolledBack) {
      ASSERT_TRUE(session_->Database().transaction());
    }
    const testing_odbc::TAnswer answer = AnswerOf(*session_, a.sql);
    if (a.rolledBack) {
      ASSERT_TRUE(session_->Database().rollback());
    }
    EXPECT_EQ(answer.error, a.refusal.empty() ? "" : kRefusedBy + a.refusal);
    if (a.refusal.empty()) {
      EXPECT_EQ(answer.rows, a.rows);
    }
  }
}

}  // namespace standin_server_answers
