// An UPDATE's SET gives each column a value of its type, whatever
// expression computes it: a value a column's type cannot take is refused as
// the statement is read, whether a row is written or not, as an INSERT's
// row is refused for it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "odbc_fixture.h"
#include "statements_fixture.h"
#include "standin/symfoware/values/lengthcheck.h"
#include "standin/symfoware/values/typing.h"

namespace standin_assigntyping {

using testing_odbc::RunFailure;
using testing_statements::Rows;

// The statement runs of the program: as its query runs one, and as it runs
// one that binds nothing (through the statement kept for its shape).
std::string RunEachWay(platform::SqlSession& session, const std::string& sql, bool kept) {
  return kept ? testing_odbc::RunUnboundFailure(session, sql) : RunFailure(session, sql);
}

class AssignTyping : public testing_statements::Statements {
 protected:
  void SetUp() override {
    Statements::SetUp();
    for (const char* sql :
         {"CREATE TABLE SALES.TA (K INTEGER, N DECIMAL(9,2), I INTEGER, C VARCHAR(20), CH CHAR(12), D DATE, T TIME, "
          "TS TIMESTAMP, IV INTERVAL DAY(3), YM INTERVAL YEAR TO MONTH)",
          "INSERT INTO SALES.TA VALUES (1, 2.5, 3, '2024-02-01', '2024-02-02', DATE '2024-01-31', TIME '10:20:30', "
          "TIMESTAMP '2024-01-31 10:20:30', INTERVAL '3' DAY, INTERVAL '1-2' YEAR TO MONTH)",
          "CREATE TABLE SALES.U (N INTEGER)", "INSERT INTO SALES.U VALUES (7)"})
      ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  }

  static std::string NotOfType(const std::string& column) { return symfoware::kNotOfColumnType + ("TA." + column); }

  // The row of key 1 as its columns read.
  Rows Row() {
    return testing_odbc::RewrittenQuery(*session_, "SELECT N, I, C, CH, D, T, TS, IV, YM FROM SALES.TA WHERE K = 1");
  }
};

struct TAssignment {
  const char* column;
  const char* value;
  const char* kept;  // what the column reads after; nullptr: refused for its type
};

// A date, time, timestamp or interval value into a number or character
// column, a number or character string into a date, time or interval
// column, and a value of another of those types, are refused naming the
// column as an INSERT's row is; a value of the column's type is kept.
TEST_F(AssignTyping, UpdateSetTakesOnlyAValueOfItsColumnsType) {
  const TAssignment cases[] = {
      {"D", "N + 1", nullptr},
      {"D", "I", nullptr},
      {"N", "D", nullptr},
      {"I", "(D - D) DAY", nullptr},
      {"IV", "C", nullptr},
      {"IV", "I", nullptr},
      {"IV", "N * 2", nullptr},
      {"D", "(SELECT MAX(N) FROM SALES.U)", nullptr},
      {"D", "CASE WHEN K = 1 THEN N END", nullptr},
      {"D", "CH", nullptr},
      {"T", "UPPER(C)", nullptr},
      {"C", "D", nullptr},
      {"CH", "TS", nullptr},
      {"C", "IV", nullptr},
      {"C", "COALESCE(YM, INTERVAL '1' YEAR)", nullptr},
      {"N", "IV / 2", nullptr},
      {"TS", "D", nullptr},
      {"D", "TS", nullptr},
      {"T", "TS", nullptr},
      {"D", "CURRENT_TIMESTAMP", nullptr},
      {"YM", "IV", nullptr},
      {"IV", "YM * 2", nullptr},
      {"IV", "(SELECT MAX(YM) FROM SALES.TA)", nullptr},
      // Of the column's type.
      {"D", "D + IV", "2024-02-03"},
      {"D", "CAST(TS AS DATE)", "2024-01-31"},
      {"D", "CAST(C AS DATE)", "2024-02-01"},
      {"TS", "CAST(D AS TIMESTAMP)", "2024-01-31 00:00:00"},
      {"T", "CAST(TS AS TIME)", "10:20:30"},
      {"IV", "IV * 2", "6 00:00:00"},
      {"IV", "(D - CAST(C AS DATE)) DAY", "-1 00:00:00"},
      {"YM", "YM + INTERVAL '1' YEAR", "2-02"},
      {"N", "EXTRACT(DAY FROM D)", "31"},
      {"N", "I + 1", "4"},
      {"C", "CAST(I AS CHARACTER(4))", "3"},
      {"CH", "C || 'x'", "2024-02-01x"},
      {"D", "NULL", ""},
      {"D", "CASE WHEN K = 2 THEN D END", ""},
  };
  for (const TAssignment& a : cases) {
    const std::string assignment = std::string(a.column) + " = " + a.value;
    SCOPED_TRACE(assignment);
    if (!a.kept) {
      const Rows before = Row();
      const std::string failure = RunFailure(*session_, "UPDATE SALES.TA SET " + assignment + " WHERE K = 1");
      EXPECT_TRUE(failure.ends_with(NotOfType(a.column))) << failure;
      EXPECT_EQ(Row(), before);
      // As the statement is read: no row need be written.
      EXPECT_EQ(RunFailure(*session_, "UPDATE SALES.TA SET " + assignment + " WHERE K = 2"), failure);
      continue;
    }
    // Each from the row as made.
    ASSERT_TRUE(session_->Database().transaction());
    EXPECT_EQ(RunFailure(*session_, "UPDATE SALES.TA SET " + assignment + " WHERE K = 1"), "");
    EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, "SELECT " + std::string(a.column) + " FROM SALES.TA WHERE K = 1"),
              Rows{{a.kept}});
    ASSERT_TRUE(session_->Database().rollback());
  }
}

// Where an INSERT's row is refused for a value of another type, an UPDATE
// setting it is refused in the same words; a number and a character string
// keep their own refusal, naming the assignment.
TEST_F(AssignTyping, UpdateIsRefusedAsInsertIsForTheSamePair) {
  const std::pair<const char*, const char*> pairs[] = {
      {"D", "N + 1"}, {"N", "D"}, {"IV", "C"}, {"D", "(SELECT MAX(N) FROM SALES.U)"},
      {"D", "CASE WHEN K = 1 THEN N END"}, {"TS", "D"}, {"YM", "IV"}, {"N", "IV"},
  };
  for (const auto& [column, value] : pairs) {
    SCOPED_TRACE(std::string(column) + " = " + value);
    const std::string inserted = RunFailure(*session_, "INSERT INTO SALES.TA (K, " + std::string(column) + ") SELECT 9, " +
                                                           value + " FROM SALES.TA WHERE K = 1");
    EXPECT_TRUE(inserted.ends_with(NotOfType(column))) << inserted;
    EXPECT_EQ(RunFailure(*session_, "UPDATE SALES.TA SET " + std::string(column) + " = " + value), inserted);
  }
  EXPECT_TRUE(RunFailure(*session_, "UPDATE SALES.TA SET C = N")
                  .ends_with(std::string(symfoware::kAssignedOfOtherType) + "C = N"));
  // An INSERT's query keeps a number into a character column.
  EXPECT_EQ(RunFailure(*session_, "INSERT INTO SALES.TA (K, C) SELECT 10, N FROM SALES.TA WHERE K = 1"), "");
  EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, "SELECT C FROM SALES.TA WHERE K = 10"), Rows{{"2.5"}});
}

// A refused assignment leaves its statement undone, the assignments before
// it among them, and the transaction's earlier work in place, in AutoCommit
// and in a transaction, each time a statement of its shape comes again.
TEST_F(AssignTyping, ARefusedAssignmentWritesNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {"UPDATE SALES.TA SET I = I + 1, D = N + 1", "D"},
      {"UPDATE SALES.TA SET IV = IV * 2, C = IV WHERE K = 1", "C"},
      {"UPDATE SALES.TA SET T = (SELECT MAX(TS) FROM SALES.TA)", "T"},
  };
  int bumped = 0;
  for (const bool transaction : {false, true})
    for (const bool kept : {false, true})
      for (const auto& [sql, column] : cases) {
        SCOPED_TRACE(std::string(transaction ? "in a transaction, " : "AutoCommit, ") + (kept ? "kept: " : "") + sql);
        if (transaction) {
          ASSERT_TRUE(session_->Database().transaction());
          ASSERT_EQ(RunFailure(*session_, "UPDATE SALES.TA SET N = N + 1 WHERE K = 1"), "");
          ++bumped;
        }
        for (int run = 0; run < 2; ++run) {
          const std::string failure = RunEachWay(*session_, sql, kept);
          EXPECT_TRUE(failure.ends_with(NotOfType(column))) << run << ": " << failure;
        }
        if (transaction) {
          ASSERT_TRUE(session_->Database().commit());
        }
        EXPECT_EQ(Row(), (Rows{{std::to_string(2 + bumped) + ".5", "3", "2024-02-01", "2024-02-02", "2024-01-31", "10:20:30", "2024-01-31 10:20:30",
                                "3 00:00:00", "1-02"}}));
      }
}

}  // namespace standin_assigntyping
