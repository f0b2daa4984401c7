// A statement's literals are decided when it is read, by their own
// text, and a date, time, timestamp or interval column keeps values of its
// own type alone, however they are written.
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

#include "typing_fixture.h"
#include "standin/symfoware/catalogue/assignedliterals.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/keptruns.h"
#include "standin/symfoware/values/lengthcheck.h"

namespace standin_typing {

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
  // And by the standard forms and the intervals between two values as
  // written, not as the stand-in runs them.
  const testing_odbc::TAnswer forms = testing_odbc::AnswerOf(
      *session_,
      "SELECT POSITION('b' IN S), SUBSTRING(S FROM 2 FOR 2), TRIM(LEADING 'a' FROM S), EXTRACT(DAY FROM D1), "
      "(D2 - D1) DAY(3), (d2 - DATE '2024-01-01') day * 2 FROM SALES.TY WHERE K = 1",
      testing_odbc::TRunBy::Opened);
  const char* const written[] = {"POSITION('b' IN S)", "SUBSTRING(S FROM 2 FOR 2)", "TRIM(LEADING 'a' FROM S)",
                                 "EXTRACT(DAY FROM D1)", "(D2 - D1) DAY(3)", "(d2 - DATE '2024-01-01') day * 2"};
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
// literal, a parameter, UPDATE ... SET), in the one text its typed literal
// compares equal to and orders by; any other value is refused naming the
// column, a character column or expression read by INSERT ... SELECT
// whatever its text.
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
  // as a string literal): a literal of the row, a parameter, an UPDATE.
  struct TRoute {
    const char* name;
    const char* write;
    bool bound;
    const char* before;  // run first, if any
  };
  const TRoute routes[] = {
      {"literal", "INSERT INTO SALES.DV (K, @) VALUES (%, #)", false, nullptr},
      {"parameter", "INSERT INTO SALES.DV (K, @) VALUES (%, ?)", true, nullptr},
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
  // timestamp a date, a column of one type no value of another (a
  // character column's no date, time or interval, whatever its text); a
  // CAST makes one.
  const std::pair<const char*, const char*> typed[] = {
      {"INSERT INTO SALES.DV (K, S) VALUES (-1, '2024-02-29'), (-2, '10:20'), (-3, '3')", nullptr},
      {"INSERT INTO SALES.DV (K, TS) VALUES (1001, DATE '2024-01-31')", "TS"},
      {"INSERT INTO SALES.DV (K, TS) VALUES (1002, COALESCE(DATE '2024-01-31', NULL))", "TS"},
      {"INSERT INTO SALES.DV (K, D) VALUES (1003, TIMESTAMP '2024-01-31 10:00:00')", "D"},
      {"INSERT INTO SALES.DV (K, T) VALUES (1004, TIMESTAMP '2024-01-31 10:00:00')", "T"},
      {"INSERT INTO SALES.DV (K, TS) SELECT 1005, D FROM SALES.DV WHERE K = 1", "TS"},
      {"INSERT INTO SALES.DV (K, D) SELECT 1005, S FROM SALES.DV WHERE S = '2024-02-29'", "D"},
      {"INSERT INTO SALES.DV (K, T) SELECT 1005, S || '' FROM SALES.DV WHERE S = '10:20'", "T"},
      {"INSERT INTO SALES.DV (K, C) SELECT 1005, S FROM SALES.DV WHERE S = '3'", "C"},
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

}  // namespace standin_typing
