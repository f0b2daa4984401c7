// The fixture of the typing tests: a table of dates, times, timestamps and
// intervals (SALES.TY, and SALES.TZ of the same columns and no rows), and
// each case as a query with the server's answer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "statements_fixture.h"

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

inline constexpr char kRange[] = "JYP5016E";

}  // namespace standin_typing
