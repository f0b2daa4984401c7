// An UPDATE's SET and an INSERT's values give each column a value of its
// type, whatever expression computes it: a value a column's type cannot
// take is refused as the statement is read, whether a row is written or
// not, in the words an INSERT's row is refused in.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "odbc_fixture.h"
#include "statements_fixture.h"
#include "standin/symfoware/session/standin.h"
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

// A literal's refusal decided from its text alone is the one its column
// gives the value SQLite reads of it (a number's as its literal reads):
// every pair of a column and a literal decided so, near each limit and
// past it; the common forms are decided so.
TEST(LiteralRefusals, ALiteralDecidedByItsTextIsRefusedAsSqlitesReadingOfIt) {
  sqlite3* opened = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &opened), SQLITE_OK);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(opened, sqlite3_close);
  sqlite3_stmt* prepared = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db.get(), "SELECT ?", -1, &prepared, nullptr), SQLITE_OK);
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> select(prepared, sqlite3_finalize);
  const QVariant none;
  const std::tuple<const char*, QVariant, QVariant, QVariant> columns[] = {
      {"CV", 4, none, none}, {"CH", 3, none, none}, {"NV", 2, none, none}, {"SI", none, none, none},
      {"IN", none, none, none}, {"DE", none, 5, 2}, {"DE", none, 3, 3}, {"DE", none, 9, 0},
      {"NU", none, 20, 2}, {"DE", none, none, none}, {"FL", none, none, none}, {"DT", none, none, none},
      {"TI", none, none, none}, {"TM", none, none, none}, {"IT", none, 2, none}};
  const char* const strings[] = {"abc", "abcd", "abcde", "日本", "日本語", "2024-02-29", "2024-02-30", "10:20:30",
                                 "25:00:00", "2024-01-31 10:00:00", "123", "-1.5", "1e2", "x", "",
                                 "123456789012345678.5", "123456789012345678901.5"};
  const char* const numbers[] = {"0", "-0", "7", "32767", "32768", "-32768", "-32769", "2147483647", "2147483648",
                                 "-2147483649", "999", "1000", "9223372036854775807", "9223372036854775808",
                                 "-9223372036854775808", "0.5", ".5", "-.5", "5.", "99.99", "999.99", "999.995",
                                 "-999.995", "1000.5", "0012.5", "00099.5", "9.9999999999999999999", "1e3", "1E-2",
                                 "123456789012345678901234", "123456789012345678.25"};
  for (const auto& [code, length, precision, scale] : columns) {
    const symfoware::TColumnCheck check = symfoware::ColumnCheckOf(code, length, precision, scale, QVariant(1));
    for (const bool number : {false, true}) {
      for (const std::string_view literal : number ? std::vector<std::string_view>(std::begin(numbers), std::end(numbers))
                                                   : std::vector<std::string_view>(std::begin(strings), std::end(strings))) {
        SCOPED_TRACE(std::string(code) + " " + length.toString().toStdString() + " " +
                     precision.toString().toStdString() + "," + scale.toString().toStdString() + ": " +
                     std::string(literal) + (number ? " as a number" : " as a string"));
        const std::optional<const char*> byText = symfoware::LiteralRefusal(literal, number, check);
        if (!byText) continue;
        ASSERT_EQ(sqlite3_bind_text(select.get(), 1, literal.data(), static_cast<int>(literal.size()), SQLITE_STATIC),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(select.get()), SQLITE_ROW);
        sqlite3_value* value = sqlite3_column_value(select.get(), 0);
        if (number) sqlite3_value_numeric_type(value);
        const char* read = symfoware::ColumnValueRefusal(value, check);
        EXPECT_EQ(std::string(*byText ? *byText : "taken"), std::string(read ? read : "taken"));
        sqlite3_reset(select.get());
      }
    }
  }
  // A string into each character and date column, a number of digits
  // alone into each number column, and a short decimal into a DECIMAL.
  const std::tuple<const char*, QVariant, QVariant, QVariant, const char*, bool> common[] = {
      {"CV", 4, none, none, "abcde", false}, {"NV", 2, none, none, "日本", false},
      {"DT", none, none, none, "2024-02-30", false}, {"TM", none, none, none, "2024-01-31 10:00:00", false},
      {"SI", none, none, none, "-32769", true}, {"IN", none, none, none, "2147483647", true},
      {"DE", none, 5, 2, "1000", true}, {"DE", none, 5, 2, "99.99", true}, {"FL", none, none, none, "1.5", true}};
  for (const auto& [code, length, precision, scale, literal, number] : common)
    EXPECT_TRUE(symfoware::LiteralRefusal(literal, number,
                                          symfoware::ColumnCheckOf(code, length, precision, scale, QVariant(1))))
        << code << " " << literal;
}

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
      // A typed literal alone is of its type, whatever its text.
      {"C", "DATE '2024-01-31'", nullptr},
      {"CH", "(TIME '10:00:00')", nullptr},
      {"N", "DATE '2024-01-31'", nullptr},
      {"TS", "DATE '2024-01-31'", nullptr},
      {"D", "TIMESTAMP '2024-01-31 10:00:00'", nullptr},
      {"YM", "INTERVAL '1' DAY", nullptr},
      {"IV", "INTERVAL '1' MONTH", nullptr},
      {"C", "INTERVAL '3' DAY", nullptr},
      // Of the column's type.
      {"D", "DATE '2024-03-01'", "2024-03-01"},
      {"D", "'2024-03-01'", "2024-03-01"},
      {"TS", "TIMESTAMP '2024-03-01 10:00:00'", "2024-03-01 10:00:00"},
      {"YM", "INTERVAL '2' YEAR", "2-00"},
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
      {"UPDATE SALES.TA SET C = DATE '2024-01-31' WHERE K = 1", "C"},
      {"UPDATE SALES.TA SET I = I + 1, YM = INTERVAL '3' DAY", "YM"},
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

// A typed literal is refused for its type by each statement of its shape,
// whatever its text, the statement kept for the shape serving the later
// ones; a plain string of another shape goes in as before.
TEST_F(AssignTyping, ATypedLiteralIsRefusedForEachStatementOfItsShape) {
  for (const char* sql : {"INSERT INTO SALES.TA (K, C) VALUES (90, DATE '%')",
                          "UPDATE SALES.TA SET C = DATE '%' WHERE K = 1"})
    for (const char* text : {"2024-01-31", "2025-06-30", "2024-01-31"}) {
      std::string statement = sql;
      statement.replace(statement.find('%'), 1, text);
      SCOPED_TRACE(statement);
      for (const bool kept : {false, true}) {
        const std::string failure = RunEachWay(*session_, statement, kept);
        EXPECT_TRUE(failure.ends_with(NotOfType("C"))) << kept << ": " << failure;
      }
    }
  EXPECT_EQ(RunFailure(*session_, "INSERT INTO SALES.TA (K, C) VALUES (90, '2025-06-30')"), "");
  EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, "SELECT C FROM SALES.TA ORDER BY K"),
            (Rows{{"2024-02-01"}, {"2025-06-30"}}));
}

struct TInsertCase {
  const char* sql;     // writes the row keyed 90
  const char* column;  // the column it fills, read back
  const char* kept;    // what it reads; nullptr: refused
  // Where a character string meets a number's column: the assignment its
  // refusal names.
  const char* numberWithText = nullptr;
};

// An INSERT's values, each row of its VALUES and each item of its query's
// select lists (past a WITH, in each member of a set operation), go into
// their columns (by its column list, or the table's order) as an UPDATE's
// SET does: a value of another type is refused as the statement is read,
// whether a row would be written or not, naming the column, and nothing is
// written; a transaction's earlier work stays. A number goes into a
// character string's column as its text.
TEST_F(AssignTyping, InsertTakesOnlyAValueOfItsColumnsType) {
  const TInsertCase cases[] = {
      // Refused for their types.
      {"INSERT INTO SALES.TA (K, IV) VALUES (90, 1 + 1)", "IV", nullptr},
      {"INSERT INTO SALES.TA (K, IV) SELECT 90, K FROM SALES.TA WHERE K = 1", "IV", nullptr},
      {"INSERT INTO SALES.TA (K, IV) SELECT 90, K FROM SALES.TA WHERE K = 0", "IV", nullptr},
      {"INSERT INTO SALES.TA (K, C) SELECT 90, D FROM SALES.TA WHERE K = 1", "C", nullptr},
      {"INSERT INTO SALES.TA (K, CH) SELECT 90, IV FROM SALES.TA", "CH", nullptr},
      {"INSERT INTO SALES.TA (K, D) SELECT 90, I FROM SALES.TA WHERE K = 1", "D", nullptr},
      {"INSERT INTO SALES.TA (K, D) SELECT 90, C FROM SALES.TA WHERE K = 1", "D", nullptr},
      {"INSERT INTO SALES.TA (K, D) VALUES (90, (SELECT MAX(N) FROM SALES.U))", "D", nullptr},
      {"INSERT INTO SALES.TA (K, D) VALUES (90, DATE '2024-01-01'), (91, CURRENT_TIME)", "D", nullptr},
      {"INSERT INTO SALES.TA VALUES (90, 1, 2, 'c', 'ch', DATE '2024-01-01', TIME '10:00:00', "
       "TIMESTAMP '2024-01-01 10:00:00', 2 * 3, INTERVAL '1' YEAR)", "IV", nullptr},
      {"INSERT INTO SALES.TA SELECT 90, N, I, C, CH, T, T, TS, IV, YM FROM SALES.TA", "D", nullptr},
      {"INSERT INTO SALES.TA (K, IV) WITH W AS (SELECT K FROM SALES.TA WHERE K = 1) SELECT 90, K FROM W", "IV",
       nullptr},
      {"INSERT INTO SALES.TA (K, D) SELECT 90, NULL FROM SALES.TA UNION ALL SELECT 91, TS FROM SALES.TA", "D",
       nullptr},
      {"INSERT INTO SALES.TA (K, YM) SELECT 90, IV * 2 AS X FROM SALES.TA", "YM", nullptr},
      {"INSERT INTO SALES.TA (K, N) SELECT 90, C FROM SALES.TA WHERE K = 1", "N", nullptr, "N = C"},
      // A typed literal alone, whatever its text.
      {"INSERT INTO SALES.TA (K, C) VALUES (90, DATE '2024-01-31')", "C", nullptr},
      {"INSERT INTO SALES.TA (K, CH) VALUES (90, (TIME '10:00:00'))", "CH", nullptr},
      {"INSERT INTO SALES.TA (K, N) VALUES (90, DATE '2024-01-31')", "N", nullptr},
      {"INSERT INTO SALES.TA (K, TS) VALUES (90, DATE '2024-01-31')", "TS", nullptr},
      {"INSERT INTO SALES.TA (K, D) VALUES (90, TIMESTAMP '2024-01-31 10:00:00')", "D", nullptr},
      {"INSERT INTO SALES.TA (K, YM) VALUES (90, INTERVAL '1' DAY)", "YM", nullptr},
      {"INSERT INTO SALES.TA (K, IV) VALUES (90, INTERVAL '1' YEAR)", "IV", nullptr},
      {"INSERT INTO SALES.TA (K, C) VALUES (90, 'x'), (91, TIMESTAMP '2024-01-31 10:00:00')", "C", nullptr},
      {"INSERT INTO SALES.TA (K, C) SELECT 90, DATE '2024-01-31' FROM SALES.U", "C", nullptr},
      {"INSERT INTO SALES.TA (K, C) SELECT 90, DATE '2024-01-31' FROM SALES.U WHERE N = 0", "C", nullptr},
      // Of the column's type, or a number into a character string's.
      {"INSERT INTO SALES.TA (K, IV) VALUES (90, INTERVAL '2' DAY * 2)", "IV", "4 00:00:00"},
      {"INSERT INTO SALES.TA (K, D) SELECT 90, D + IV FROM SALES.TA WHERE K = 1", "D", "2024-02-03"},
      {"INSERT INTO SALES.TA (K, D) SELECT 90, CAST(C AS DATE) FROM SALES.TA WHERE K = 1", "D", "2024-02-01"},
      {"INSERT INTO SALES.TA (K, C) SELECT 90, CAST(D AS CHARACTER(10)) FROM SALES.TA WHERE K = 1", "C",
       "2024-01-31"},
      {"INSERT INTO SALES.TA (K, C) SELECT 90, N FROM SALES.TA WHERE K = 1", "C", "2.5"},
      {"INSERT INTO SALES.TA (K, C) VALUES (90, 1 + 1)", "C", "2"},
      {"INSERT INTO SALES.TA (K, T) VALUES (91, TIME '09:00:00'), (90, CAST('11:00:00' AS TIME))", "T", "11:00:00"},
      {"INSERT INTO SALES.TA SELECT K + 89, N, I, C, CH, D, T, TS, IV, YM FROM SALES.TA WHERE K = 1", "IV",
       "3 00:00:00"},
      {"INSERT INTO SALES.TA (K, D) WITH W (X) AS (SELECT D FROM SALES.TA WHERE K = 1) SELECT 90, X FROM W", "D",
       "2024-01-31"},
      {"INSERT INTO SALES.TA (K, D) VALUES (90, NULL)", "D", ""},
      {"INSERT INTO SALES.TA (K, D) VALUES (90, '2024-01-31')", "D", "2024-01-31"},
      {"INSERT INTO SALES.TA (K, C) VALUES (90, 12)", "C", "12"},
      {"INSERT INTO SALES.TA (K, TS) VALUES (90, TIMESTAMP '2024-01-31 10:00:00')", "TS", "2024-01-31 10:00:00"},
      {"INSERT INTO SALES.TA (K, YM) VALUES (90, INTERVAL '2' YEAR)", "YM", "2-00"},
  };
  const std::string count = "SELECT COUNT(*) FROM SALES.TA";
  int bumped = 0;
  for (const bool transaction : {false, true})
    for (const TInsertCase& c : cases) {
      SCOPED_TRACE(std::string(transaction ? "in a transaction: " : "AutoCommit: ") + c.sql);
      if (transaction) {
        ASSERT_TRUE(session_->Database().transaction());
        ASSERT_EQ(RunFailure(*session_, "UPDATE SALES.TA SET I = I + 1 WHERE K = 1"), "");
        ++bumped;
      }
      // The second run is served by the shape the first was decided for.
      for (const bool kept : {false, true}) {
        const std::string failure = RunEachWay(*session_, c.sql, kept);
        if (!c.kept) {
          const std::string refusal = c.numberWithText ? symfoware::kAssignedOfOtherType + std::string(c.numberWithText)
                                                       : NotOfType(c.column);
          EXPECT_TRUE(failure.ends_with(refusal)) << kept << ": " << failure;
        } else {
          EXPECT_EQ(failure, "") << kept;
        }
      }
      const std::string read = "SELECT " + std::string(c.column) + " FROM SALES.TA WHERE K = 90";
      EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, read), c.kept ? (Rows{{c.kept}, {c.kept}}) : Rows{});
      if (transaction) {
        ASSERT_TRUE(session_->Database().commit());
      }
      ASSERT_EQ(RunFailure(*session_, "DELETE FROM SALES.TA WHERE K > 89"), "");
      EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, count), Rows{{"1"}});
      EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, "SELECT I FROM SALES.TA WHERE K = 1"),
                Rows{{std::to_string(3 + bumped)}});
    }
}

// A table made again with other column types takes its rows back from its
// copy by an INSERT's query naming each column, as the table editor writes
// it: a number goes into a character string's column as its text; a
// date, time or timestamp into a character string's column, a character
// string into a date's, a number into a date's or a date into a number's
// is refused naming the column, nothing written, and the copy keeps its
// rows.
TEST_F(AssignTyping, ATablesRowsComeBackFromItsCopyOnlyIntoColumnsOfTheirTypes) {
  struct TRestore {
    const char* was;   // the column's type in the copy
    const char* is;    // and in the table made again
    const char* value; // the copy's value
    const char* kept;  // what the table reads; nullptr: refused
    bool numberWithText = false;  // refused as a character string into a number's column
  };
  const TRestore restores[] = {
      {"INTEGER", "VARCHAR(10)", "12", "12"},
      {"DECIMAL(5,2)", "CHAR(6)", "1.5", "1.5"},
      {"DATE", "DATE", "DATE '2024-01-31'", "2024-01-31"},
      {"INTEGER", "SMALLINT", "12", "12"},
      {"DATE", "VARCHAR(20)", "DATE '2024-01-31'", nullptr},
      {"TIMESTAMP", "CHAR(30)", "TIMESTAMP '2024-01-31 10:00:00'", nullptr},
      {"INTERVAL DAY(3)", "VARCHAR(20)", "INTERVAL '3' DAY", nullptr},
      {"VARCHAR(20)", "DATE", "'2024-01-31'", nullptr},
      {"INTEGER", "DATE", "20240131", nullptr},
      {"DATE", "INTEGER", "DATE '2024-01-31'", nullptr},
      {"VARCHAR(20)", "INTEGER", "'12'", nullptr, true},
  };
  for (const TRestore& r : restores) {
    SCOPED_TRACE(std::string(r.was) + " to " + r.is);
    for (const std::string& sql :
         {"CREATE TABLE SALES.CP (A INTEGER, B " + std::string(r.was) + ")",
          "INSERT INTO SALES.CP VALUES (1, " + std::string(r.value) + ")",
          "CREATE TABLE SALES.RT (A INTEGER, B " + std::string(r.is) + ")"})
      ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
    const std::string restore =
        "INSERT INTO \"SALES\".\"RT\"\n  (\"A\", \"B\")\n  SELECT \"A\", \"B\" FROM \"SALES\".\"CP\"";
    const std::string failure = RunFailure(*session_, restore);
    if (r.kept) {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, "SELECT B FROM SALES.RT"), Rows{{r.kept}});
    } else {
      const std::string refusal = r.numberWithText ? std::string(symfoware::kAssignedOfOtherType) + "B = \"B\""
                                                   : symfoware::kNotOfColumnType + std::string("RT.B");
      EXPECT_TRUE(failure.ends_with(refusal)) << failure;
      EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, "SELECT COUNT(*) FROM SALES.RT"), Rows{{"0"}});
    }
    EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, "SELECT COUNT(*) FROM SALES.CP"), Rows{{"1"}});
    for (const char* sql : {"DROP TABLE SALES.CP", "DROP TABLE SALES.RT"}) ASSERT_EQ(RunFailure(*session_, sql), "");
  }
}

// Each spelling of each type types its column alike for a typed literal
// alone (checked with the statement's other literals) and for a computed
// value (typed as SQLite compiles the statement), an INSERT's and an
// UPDATE's: a value of another type is refused naming the column every
// way, and one of the column's own type goes in.
TEST_F(AssignTyping, EachSpellingOfATypeTypesItsColumnAlikeEveryWay) {
  struct TKindValues {
    const char* literal;   // of another type, alone
    const char* computed;  // of that type, computed
    const char* taken;     // of the column's own type
  };
  const TKindValues text{"DATE '2024-01-31'", "CAST('2024-01-31' AS DATE)", "'ab'"};
  const TKindValues number{"TIME '10:00:00'", "CAST('10:00:00' AS TIME)", "12"};
  const TKindValues date{"TIME '10:00:00'", "CAST('10:00:00' AS TIME)", "DATE '2024-01-31'"};
  const TKindValues time{"DATE '2024-01-31'", "CAST('2024-01-31' AS DATE)", "TIME '10:00:00'"};
  const TKindValues timestamp{"DATE '2024-01-31'", "CAST('2024-01-31' AS DATE)", "TIMESTAMP '2024-01-31 10:00:00'"};
  const TKindValues dayTime{"INTERVAL '1' YEAR", "INTERVAL '1' YEAR * 2", "INTERVAL '1' DAY"};
  const TKindValues yearMonth{"INTERVAL '1' DAY", "INTERVAL '1' DAY * 2", "INTERVAL '1' MONTH"};
  const std::pair<const char*, const TKindValues&> spellings[] = {
      {"CHAR(4)", text},
      {"CHARACTER(4)", text},
      {"VARCHAR(4)", text},
      {"CHAR VARYING(4)", text},
      {"CHARACTER VARYING(4)", text},
      {"NCHAR(4)", text},
      {"NATIONAL CHAR(4)", text},
      {"NATIONAL CHARACTER(4)", text},
      {"NCHAR VARYING(4)", text},
      {"NATIONAL CHAR VARYING(4)", text},
      {"NATIONAL CHARACTER VARYING(4)", text},
      {"NVARCHAR(4)", text},
      {"NUMERIC(5,2)", number},
      {"DECIMAL(5,2)", number},
      {"DEC(5,2)", number},
      {"DECIMAL(30,2)", number},
      {"NUMERIC(30)", number},
      {"INTEGER", number},
      {"INT", number},
      {"SMALLINT", number},
      {"REAL", number},
      {"DOUBLE PRECISION", number},
      {"FLOAT", number},
      {"FLOAT(20)", number},
      {"DATE", date},
      {"TIME", time},
      {"TIMESTAMP", timestamp},
      {"INTERVAL DAY(3)", dayTime},
      {"INTERVAL HOUR TO SECOND", dayTime},
      {"INTERVAL YEAR TO MONTH", yearMonth},
      {"INTERVAL MONTH", yearMonth},
  };
  std::string create = "CREATE TABLE SALES.TW (K INTEGER";
  for (size_t i = 0; i < std::size(spellings); ++i) create += ", V" + std::to_string(i) + ' ' + spellings[i].first;
  ASSERT_EQ(RunFailure(*session_, create + ')'), "");
  for (size_t i = 0; i < std::size(spellings); ++i) {
    const auto& [spelling, values] = spellings[i];
    const std::string column = 'V' + std::to_string(i);
    SCOPED_TRACE(spelling);
    const std::string refusal = symfoware::kNotOfColumnType + ("TW." + column);
    for (const std::string& sql : {"INSERT INTO SALES.TW (K, " + column + ") VALUES (1, " + values.literal + ')',
                                   "INSERT INTO SALES.TW (K, " + column + ") VALUES (1, " + values.computed + ')',
                                   "UPDATE SALES.TW SET " + column + " = " + values.literal,
                                   "UPDATE SALES.TW SET " + column + " = " + values.computed}) {
      const std::string failure = RunFailure(*session_, sql);
      EXPECT_TRUE(failure.ends_with(refusal)) << sql << ": " << failure;
    }
    EXPECT_EQ(RunFailure(*session_, "INSERT INTO SALES.TW (K, " + column + ") VALUES (1, " + values.taken + ')'), "");
  }
  EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, "SELECT COUNT(*) FROM SALES.TW"),
            Rows{{std::to_string(std::size(spellings))}});
}

}  // namespace standin_assigntyping

namespace standin_assigntyping {

// Users' functions answer in the types they return; the stand-in answers
// for them what the test supplies.
class FunctionTyping : public AssignTyping {
 protected:
  void SetUp() override {
    AssignTyping::SetUp();
    symfoware::ClearRoutineAnswers();
    for (const char* sql : {"INSERT INTO SALES.TA (K, IV, YM) VALUES (2, INTERVAL '4' DAY, INTERVAL '2' YEAR)",
                            "INSERT INTO SALES.TA (K, IV, YM) VALUES (3, INTERVAL '100' DAY(3), INTERVAL '1' MONTH)"})
      ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  }
  void TearDown() override { symfoware::ClearRoutineAnswers(); }

  // The function of that name returning `returns`, made the first time,
  // answering `answer`.
  void Function(const std::string& name, const std::string& returns, const std::string& answer) {
    if (made_.insert(name).second) {
      ASSERT_EQ(RunFailure(*session_, "CREATE FUNCTION SALES." + name + "(IN INT) RETURNS " + returns +
                                          " LANGUAGE C NAME 'f' LIBRARY '/l.so'"),
                "");
    }
    symfoware::SetRoutineAnswer("SALES", name, {{answer}, {}});
  }

  // A query's refusal, "" when it runs (its rows then in `rows`).
  std::string QueryFailure(const std::string& sql, Rows* rows = nullptr) {
    try {
      const Rows read = testing_odbc::RewrittenQuery(*session_, sql);
      if (rows) *rows = read;
    } catch (const platform::SqlError& e) {
      return e.what();
    }
    return "";
  }

  std::set<std::string> made_;
};

struct TAnswerCase {
  const char* returns;
  const char* answer;
  const char* sql;       // SALES.F the function
  Rows rows;             // when answered
  const char* refused{}; // else: the answer its refusal names
};

// A function returning an interval answers an interval of its fields, kept
// as its column keeps one: compared, ordered and computed with by value;
// an answer that is no interval of its class is refused.
TEST_F(FunctionTyping, AnIntervalFunctionAnswersAnIntervalOfItsFields) {
  const std::string notOfType = "JYP9059E スタンドインに用意された応答が関数の戻り値の型の値ではありません: SALES.";
  const TAnswerCase cases[] = {
      {"INTERVAL DAY(3)", "5", "SELECT SALES.F(K) FROM SALES.TA WHERE K = 1", {{"5 00:00:00"}}},
      {"INTERVAL DAY(3)", "5 00:00:00", "SELECT SALES.F(K) FROM SALES.TA WHERE K = 1", {{"5 00:00:00"}}},
      {"INTERVAL DAY(3)", "-12", "SELECT SALES.F(K) FROM SALES.TA WHERE K = 1", {{"-12 00:00:00"}}},
      {"INTERVAL DAY(3)", "5", "SELECT K FROM SALES.TA WHERE SALES.F(K) = INTERVAL '120' HOUR(3) ORDER BY K",
       {{"1"}, {"2"}, {"3"}}},
      {"INTERVAL DAY(3)", "5", "SELECT K FROM SALES.TA WHERE IV > SALES.F(K) ORDER BY K", {{"3"}}},
      {"INTERVAL DAY(3)", "5", "SELECT K FROM SALES.TA ORDER BY CASE WHEN K = 1 THEN SALES.F(K) ELSE IV END",
       {{"2"}, {"1"}, {"3"}}},
      {"INTERVAL DAY(3)", "5", "SELECT MAX(CASE WHEN K = 1 THEN SALES.F(K) ELSE IV END) FROM SALES.TA",
       {{"100 00:00:00"}}},
      {"INTERVAL DAY(3)", "5", "SELECT D + SALES.F(K), SALES.F(K) * 2 FROM SALES.TA WHERE K = 1",
       {{"2024-02-05", "10 00:00:00"}}},
      {"INTERVAL HOUR TO MINUTE", "1:30", "SELECT SALES.F(K) FROM SALES.TA WHERE K = 1", {{"0 01:30:00"}}},
      {"INTERVAL YEAR TO MONTH", "1-2", "SELECT K FROM SALES.TA WHERE YM = SALES.F(K)", {{"1"}}},
      {"INTERVAL YEAR TO MONTH", "1-2", "SELECT K FROM SALES.TA WHERE YM < SALES.F(K) ORDER BY K", {{"3"}}},
      // No interval of its class.
      {"INTERVAL DAY(3)", "five", "SELECT SALES.F(K) FROM SALES.TA", {}, "five"},
      {"INTERVAL DAY(3)", "1-2", "SELECT SALES.F(K) FROM SALES.TA", {}, "1-2"},
      {"INTERVAL YEAR TO MONTH", "5 00:00:00", "SELECT SALES.F(K) FROM SALES.TA", {}, "5 00:00:00"},
      {"INTERVAL DAY(3)", "2024-01-31", "SELECT K FROM SALES.TA WHERE SALES.F(K) > IV", {}, "2024-01-31"},
  };
  std::map<std::string, std::string> named;  // a function for each type returned
  for (const TAnswerCase& c : cases) {
    SCOPED_TRACE(std::string(c.returns) + " answering " + c.answer + ": " + c.sql);
    const std::string& function = named.emplace(c.returns, "F" + std::to_string(named.size() + 1)).first->second;
    Function(function, c.returns, c.answer);
    std::string sql = c.sql;
    const std::string call = "SALES.F(";
    for (size_t at = sql.find(call); at != std::string::npos; at = sql.find(call, at + call.size()))
      sql.replace(at, call.size(), "SALES." + function + "(");
    Rows rows;
    const std::string failure = QueryFailure(sql, &rows);
    if (!c.refused) {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(rows, c.rows);
    } else {
      EXPECT_TRUE(failure.ends_with(notOfType + function + ": " + c.refused)) << failure;
    }
  }
  // Fields no interval has are no type to return.
  EXPECT_NE(RunFailure(*session_, "CREATE FUNCTION SALES.FX(IN INT) RETURNS INTERVAL DAY TO YEAR LANGUAGE C NAME 'f' "
                                  "LIBRARY '/l.so'"),
            "");
  // Past the leading precision, as its column refuses it.
  Function("FP", "INTERVAL DAY(2)", "100");
  const std::string failure = QueryFailure("SELECT SALES.FP(K) FROM SALES.TA");
  EXPECT_TRUE(failure.ends_with(std::string(symfoware::kOutOfRangeValue) + "SALES.FP: 100")) << failure;
  // A function dropped takes its fields along.
  const std::string held = "SELECT COUNT(*) FROM RDBII_SYSTEM.STANDIN_PROC_INTERVAL";
  EXPECT_EQ(testing_odbc::DirectQuery(*session_, held), Rows{{std::to_string(made_.size())}});
  for (const std::string& function : made_) ASSERT_EQ(RunFailure(*session_, "DROP FUNCTION SALES." + function), "");
  EXPECT_EQ(testing_odbc::DirectQuery(*session_, held), Rows{{"0"}});
}

}  // namespace standin_assigntyping

namespace standin_assigntyping {

// A user's function called by its schema's name in an INSERT's values, an
// UPDATE's SET and WHERE and a DELETE's WHERE is read as in a query, with
// the type it returns; a value of another type than its column's is
// refused as any other.
TEST_F(FunctionTyping, AQualifiedCallIsAFunctionInEveryRowStatement) {
  Function("FN", "INTEGER", "7");
  Function("FD", "DATE", "2024-03-01");
  Function("FI", "INTERVAL DAY(3)", "2");
  struct TStep {
    const char* sql;
    const char* refusal;  // nullptr: runs
  };
  const TStep steps[] = {
      {"INSERT INTO SALES.TA (K, I, D, IV) VALUES (SALES.FN(0) + 3, SALES.FN(1), SALES.FD(1), SALES.FI(1))", nullptr},
      {"INSERT INTO SALES.TA(K, N) VALUES (11, Sales.fn(2) * 2)", nullptr},
      {"UPDATE SALES.TA SET I = SALES.FN(K) + K, D = SALES.FD(K) + SALES.FI(K) WHERE SALES.FN(K) < K AND K = 10",
       nullptr},
      {"UPDATE SALES.TA SET IV = IV + SALES.FI(K) WHERE K = SALES.FN(K) + 3", nullptr},
      {"DELETE FROM SALES.TA WHERE K = SALES.FN(K) + 4", nullptr},
      {"UPDATE SALES.TA SET D = SALES.FN(K) WHERE K = 10", "JYP5017E"},
      {"UPDATE SALES.TA SET IV = SALES.FD(K) WHERE K = 10", "JYP5017E"},
      {"UPDATE SALES.TA SET C = SALES.FN(K) WHERE K = 10", "JYP9142E"},
      {"DELETE FROM SALES.TA WHERE SALES.FD(K) = 1", "JYP9089E"},
  };
  for (const bool kept : {false, true})
    for (const TStep& step : steps) {
      SCOPED_TRACE(std::string(kept ? "kept: " : "") + step.sql);
      if (kept && !step.refusal) continue;
      const std::string failure = RunEachWay(*session_, step.sql, kept);
      if (!step.refusal) {
        EXPECT_EQ(failure, "");
      } else {
        EXPECT_NE(failure.find(step.refusal), std::string::npos) << failure;
      }
    }
  EXPECT_EQ(testing_odbc::RewrittenQuery(*session_, "SELECT K, N, I, D, IV FROM SALES.TA WHERE K > 3 ORDER BY K"),
            (Rows{{"10", "", "17", "2024-03-03", "4 00:00:00"}}));
}

}  // namespace standin_assigntyping
