// The typing's neighbours of what a server types: aggregates and numeric
// functions over dates, times and intervals, the comma forms of the
// standard string functions, a refusal of a difference naming the operands
// as written, the columns of views, subqueries and joins, and definitions
// a server refuses (a default of bits, a constraint's or a view column's
// name past the server's length), and fixed-length character strings
// compared blank-padded.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "statements_fixture.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"

namespace {

using testing_odbc::AnswerOf;
using testing_odbc::RunFailure;
using testing_statements::Rows;
using testing_statements::Statements;

const std::string kRefusedBy = "[Symfoware Stand-in] ";
const std::string kTemporal = "JYP9089E この日時または時間隔の演算と変換は指定できません: ";
const std::string kText =
    "JYP9131E 文字列は算術演算に指定できません(数値にするには CAST(... AS DECIMAL(p,s)) などを指定してください): ";
std::string Difference(const std::string& taken, const std::string& written) {
  return "JYP9089E この日時または時間隔の演算と変換は指定できません(二つの日時の差は " + taken + " と指定してください): " +
         written;
}

class TypedForms : public Statements {
 protected:
  void SetUp() override {
    Statements::SetUp();
    for (const char* sql :
         {"CREATE TABLE SALES.TF (K INTEGER, D1 DATE, D2 DATE, TS TIMESTAMP, T TIME, C INTERVAL DAY(3), "
          "YM INTERVAL YEAR TO MONTH, S VARCHAR(20), N DECIMAL(5, 2))",
          "INSERT INTO SALES.TF VALUES (1, DATE '2024-01-01', DATE '2024-01-04', TIMESTAMP '2024-01-31 10:20:30', "
          "TIME '10:20:30', INTERVAL '3' DAY, INTERVAL '1-2' YEAR TO MONTH, 'abcde', 0.35)",
          "INSERT INTO SALES.TF (K, D1, D2, C, N) VALUES (2, DATE '2024-01-01', DATE '2024-04-10', "
          "INTERVAL -'100' DAY(3), -1.5)"})
      ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  }

  struct TCase {
    std::string sql;
    Rows rows;                // the answer where taken
    std::string refusal = {};  // the whole refusal, "" where taken
  };
  void Check(const std::vector<TCase>& cases) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.sql);
      const testing_odbc::TAnswer answer = AnswerOf(*session_, c.sql, testing_odbc::TRunBy::Opened);
      EXPECT_EQ(answer.error, c.refusal.empty() ? "" : kRefusedBy + c.refusal);
      if (c.refusal.empty()) {
        EXPECT_EQ(answer.rows, c.rows);
      }
    }
  }
};

// SUM and AVG add numbers and intervals; a date, time or timestamp, or a
// character string, is refused naming the aggregate and its argument's
// type, wherever it stands, rather than answered with SQLite's numbers.
// The numeric functions take numbers alone.
TEST_F(TypedForms, AggregatesAndNumericFunctionsTakeTheirTypes) {
  Check({
      {"SELECT SUM(D1) FROM SALES.TF", {}, kTemporal + "SUM(DATE)"},
      {"SELECT AVG(DISTINCT D1) FROM SALES.TF", {}, kTemporal + "AVG(DISTINCT DATE)"},
      {"SELECT SUM(DATE '2024-01-01') FROM SALES.TF", {}, kTemporal + "SUM(DATE)"},
      {"SELECT AVG(T) FROM SALES.TF", {}, kTemporal + "AVG(TIME)"},
      {"SELECT SUM(CAST(TS AS DATE)) FROM SALES.TF", {}, kTemporal + "SUM(DATE)"},
      {"SELECT SUM(CASE WHEN K = 1 THEN TS END) FROM SALES.TF", {}, kTemporal + "SUM(TIMESTAMP)"},
      {"SELECT K FROM SALES.TF GROUP BY K HAVING SUM(D1) IS NOT NULL", {}, kTemporal + "SUM(DATE)"},
      {"SELECT SUM(S) FROM SALES.TF", {}, kText + "SUM(S)"},
      {"SELECT ABS(D1) FROM SALES.TF", {}, kTemporal + "ABS(DATE)"},
      {"SELECT ROUND(TS) FROM SALES.TF", {}, kTemporal + "ROUND(TIMESTAMP)"},
      {"SELECT MOD(D1, 2) FROM SALES.TF", {}, kTemporal + "MOD(DATE, 2)"},
      {"SELECT MOD(YM, 2) FROM SALES.TF", {}, kTemporal + "MOD(INTERVAL YEAR TO MONTH, 2)"},
      {"SELECT K FROM SALES.TF ORDER BY ABS(C)", {}, kTemporal + "ABS(INTERVAL DAY)"},
      {"SELECT SQRT(C) FROM SALES.TF", {}, kTemporal + "SQRT(INTERVAL DAY)"},
      {"SELECT ABS(S) FROM SALES.TF", {}, kText + "ABS(S)"},
      {"SELECT ABS('5') FROM SALES.TF", {}, kText + "ABS('5')"},
      // What they take.
      {"SELECT SUM(K), AVG(N), SUM(C), AVG(YM), COUNT(D1), MAX(TS), MIN(D2) FROM SALES.TF",
       {{"3", "-0.575", "-97 00:00:00", "1-02", "2", "2024-01-31 10:20:30", "2024-01-04"}}},
      {"SELECT ABS(N), ROUND(N, 1), MOD(K, 2), SIGN(N), (SELECT SUM(EXTRACT(DAY FROM C)) FROM SALES.TF) FROM SALES.TF ORDER BY K",
       {{"0.35", "0.4", "1", "1", "-97"}, {"1.5", "-1.5", "0", "-1", "-97"}}},
  });
}

// SUBSTRING written with commas answers as its standard form (a start
// before the first character counts toward the length, a negative length
// is refused); TRIM written with a comma, SQLite's trimming of a set of
// characters, is refused naming the form to write.
TEST_F(TypedForms, TheCommaFormsOfTheStringFunctionsAnswerByTheStandard) {
  Check({
      {"SELECT SUBSTRING(S, -1, 3), SUBSTRING(S, 2), SUBSTRING(S, 3, 1) FROM SALES.TF WHERE K = 1",
       {{"a", "bcde", "c"}}},
      {"SELECT K FROM SALES.TF WHERE SUBSTRING(S, 0, 2) = 'a'", {{"1"}}},
      {"SELECT SUBSTRING(S, 2, -1) FROM SALES.TF WHERE K = 1", {},
       "JYP5026E SUBSTRING の長さに負の値は指定できません: -1"},
      {"SELECT SUBSTRING(TS, 1, 4) FROM SALES.TF WHERE K = 1", {},
       "JYP9132E 日時または時間隔は文字列の演算に指定できません(文字列にするには CAST(... AS CHARACTER(n)) "
       "を指定してください): SUBSTRING(TIMESTAMP, 1, 4)"},
      {"SELECT TRIM(S, 'xy') FROM SALES.TF WHERE K = 1", {},
       "JYP9010E 構文に誤りがあります(TRIM([BOTH | LEADING | TRAILING] '1文字' FROM 文字列) の形で指定してください): "
       "TRIM(S, 'xy')"},
      {"SELECT TRIM(LEADING 'a' FROM S), TRIM(S) FROM SALES.TF WHERE K = 1", {{"bcde", "abcde"}}},
  });
}

// The difference of two dates, times or timestamps is refused naming the
// form to write with its operands as the user wrote them (a literal as a
// literal), or by their types where they are computed.
TEST_F(TypedForms, ADifferenceIsRefusedNamingTheOperandsAsWritten) {
  Check({
      {"SELECT K FROM SALES.TF ORDER BY DATE '2024-01-01' - D2", {},
       Difference("(DATE '2024-01-01' - D2) DAY", "DATE - DATE")},
      {"SELECT TIME '10:00:00' - T FROM SALES.TF", {},
       Difference("(TIME '10:00:00' - T) HOUR TO SECOND", "TIME - TIME")},
      {"SELECT (D1 + INTERVAL '1' DAY) - D2 FROM SALES.TF", {}, Difference("(DATE - DATE) DAY", "DATE - DATE")},
      {"SELECT (DATE '2024-01-01' - D2) DAY(3) FROM SALES.TF ORDER BY K", {{"-3 00:00:00"}, {"-100 00:00:00"}}},
  });
}

// A view's column, an item of a subquery of FROM or of a WITH query has
// the type of what it shows, wherever it is read; a column of a name two
// tables hold with different types has its own table's type.
TEST_F(TypedForms, ColumnsOfViewsSubqueriesAndJoinsHaveTheirOwnTypes) {
  for (const char* sql :
       {"CREATE TABLE SALES.A (K INTEGER, X INTEGER)", "CREATE TABLE SALES.B (K INTEGER, X DATE)",
        "INSERT INTO SALES.A VALUES (1, 5)", "INSERT INTO SALES.B VALUES (1, DATE '2024-01-01')",
        "CREATE VIEW SALES.V AS SELECT K, X AS D FROM SALES.B"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  Check({
      {"SELECT D + 1 FROM SALES.V", {}, kTemporal + "DATE + 1"},
      {"SELECT SUM(D) FROM SALES.V", {}, kTemporal + "SUM(DATE)"},
      {"SELECT D + INTERVAL '1' DAY FROM SALES.V", {{"2024-01-02"}}},
      {"SELECT K FROM SALES.V WHERE D > DATE '2023-12-31'", {{"1"}}},
      {"SELECT D + 1 FROM (SELECT X AS D FROM SALES.B) Q", {}, kTemporal + "DATE + 1"},
      {"SELECT Q.D - 1 FROM (SELECT X D FROM SALES.B) Q", {}, kTemporal + "DATE - 1"},
      {"WITH Q AS (SELECT X AS D FROM SALES.B) SELECT D + 1 FROM Q", {}, kTemporal + "DATE + 1"},
      {"SELECT (SELECT MAX(D) FROM (SELECT X AS D FROM SALES.B) Q) + 1 FROM SALES.A", {}, kTemporal + "DATE + 1"},
      {"SELECT D + INTERVAL '1' DAY FROM (SELECT X AS D FROM SALES.B) Q", {{"2024-01-02"}}},
      {"SELECT MAX(G), MIN(G) FROM (SELECT (D2 - D1) DAY(3) AS G FROM SALES.TF) Q", {{"100 00:00:00", "3 00:00:00"}}},
      {"SELECT G FROM (SELECT (D2 - D1) DAY(3) AS G FROM SALES.TF) Q ORDER BY G DESC",
       {{"100 00:00:00"}, {"3 00:00:00"}}},
      // Two tables' X: an INTEGER and a DATE.
      {"SELECT A.X + 1, B.X FROM SALES.A A, SALES.B B WHERE A.K = B.K", {{"6", "2024-01-01"}}},
      {"SELECT B.X + 1, A.X FROM SALES.A A JOIN SALES.B AS B ON A.K = B.K", {}, kTemporal + "DATE + 1"},
      {"SELECT SALES.A.X + 1 FROM SALES.A, SALES.B WHERE SALES.B.X IS NOT NULL", {{"6"}}},
      {"SELECT X + 1 FROM SALES.A WHERE EXISTS (SELECT 1 FROM SALES.B WHERE B.X IS NOT NULL)", {{"6"}}},
      {"SELECT X + 1 FROM SALES.B WHERE K IN (SELECT K FROM SALES.A WHERE X > 1)", {}, kTemporal + "DATE + 1"},
      {"SELECT K FROM SALES.A WHERE K IN (SELECT K FROM SALES.B WHERE X + 1 > 0)", {}, kTemporal + "DATE + 1"},
      {"SELECT X + 1, (SELECT MAX(X) FROM SALES.B) FROM SALES.A", {{"6", "2024-01-01"}}},
  });
}

// A DECIMAL or NUMERIC a double holds (a narrow column, a literal with a
// fraction) is added, multiplied and summed by its digits, answered as
// such a column keeps it; a DOUBLE PRECISION, or a value beside one, as
// doubles. SQLite's own functions, its windows and its MAX and MIN of
// several values are unknown to the server.
TEST_F(TypedForms, NarrowDecimalsComputeByTheirDigits) {
  for (const char* sql : {"CREATE TABLE SALES.ND (K INTEGER, N DECIMAL(7, 2), F DOUBLE PRECISION)",
                          "INSERT INTO SALES.ND VALUES (1, 0.1, 0.1)", "INSERT INTO SALES.ND VALUES (2, 0.2, 0.2)"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  const std::string unknown = "JYP9050E 関数が存在しません: ";
  Check({
      {"SELECT SUM(N), AVG(N), SUM(F) FROM SALES.ND", {{"0.3", "0.15", "0.30000000000000004"}}},
      {"SELECT N + 0.1, N * 3, 0.1 + 0.2, F + 0.2, K / 2 FROM SALES.ND WHERE K = 2",
       {{"0.3", "0.6", "0.3", "0.4", "1"}}},
      {"SELECT N * 3, F * 3, N + F FROM SALES.ND WHERE K = 1", {{"0.3", "0.30000000000000004", "0.2"}}},
      {"SELECT K, SUM(N) OVER (ORDER BY K) FROM SALES.ND ORDER BY K", {}, "JYP9010E 構文に誤りがあります: OVER"},
      {"SELECT K FROM SALES.ND WHERE N + 0.2 = 0.3", {{"1"}}},
      {"SELECT K FROM SALES.ND GROUP BY K HAVING SUM(N * 3) = 0.6", {{"2"}}},
      {"SELECT MAX(N, 1) FROM SALES.ND", {}, "JYP9036E 関数の引数の数が誤っています: MAX(N, 1)"},
      {"SELECT DATE('now') FROM SALES.ND", {}, unknown + "DATE('now')"},
      {"SELECT RANDOM() FROM SALES.ND", {}, unknown + "RANDOM()"},
      {"SELECT HEX(N) FROM SALES.ND", {}, unknown + "HEX(N)"},
      {"SELECT GROUP_CONCAT(K) FROM SALES.ND", {}, unknown + "GROUP_CONCAT(K)"},
  });
}

// Quantified comparisons over a table whose columns of each type hold the
// same order of values: K 1 and 5 the least, 4 the middle, 2 the greatest,
// 3 NULL. The decimals differ past a double's digits and, like the
// intervals, order otherwise than their texts.
class QuantifiedComparisons : public TypedForms {
 protected:
  void SetUp() override {
    TypedForms::SetUp();
    const char* const least = "1, 9.00000000000000000001, 'b', DATE '2024-01-02', TIMESTAMP '2024-01-02 10:00:00', "
                              "INTERVAL '2' DAY)";
    for (const std::string& sql :
         {std::string("CREATE TABLE SALES.QV (K INTEGER, I INTEGER, N DECIMAL(25, 20), S VARCHAR(10), D DATE, "
                      "TS TIMESTAMP, C INTERVAL DAY(3))"),
          std::string("INSERT INTO SALES.QV VALUES (1, ") + least,
          std::string("INSERT INTO SALES.QV VALUES (2, 3, 10.5, 'd', DATE '2024-03-01', TIMESTAMP '2024-03-01 00:00:00', "
                      "INTERVAL '100' DAY(3))"),
          std::string("INSERT INTO SALES.QV (K) VALUES (3)"),
          std::string("INSERT INTO SALES.QV VALUES (4, 2, 9.00000000000000000002, 'c', DATE '2024-02-10', "
                      "TIMESTAMP '2024-02-10 23:59:59', INTERVAL '10' DAY)"),
          std::string("INSERT INTO SALES.QV VALUES (5, ") + least})
      ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  }
};

// The standard's answer of `x <op> ANY | SOME | ALL (<query>)` from the
// ranks of the values: ANY true where one comparison is, else unknown
// where one is, else false (no row: false, even for a NULL x); ALL false
// where one is, else unknown where one is, else true (no row: true).
std::string QuantifiedModel(const std::string& sign, bool all, std::optional<int> x,
                            const std::vector<std::optional<int>>& rows) {
  bool someTrue = false, someFalse = false, someUnknown = false;
  for (const std::optional<int>& row : rows) {
    if (!x || !row) {
      someUnknown = true;
      continue;
    }
    const bool holds = sign == "=" ? *x == *row : sign == "<>" ? *x != *row : sign == "<" ? *x < *row
                       : sign == "<=" ? *x <= *row : sign == ">" ? *x > *row : *x >= *row;
    (holds ? someTrue : someFalse) = true;
  }
  if (all) return someFalse ? "0" : someUnknown ? "NULL" : "1";
  return someTrue ? "1" : someUnknown ? "NULL" : "0";
}

// Every comparison, quantifier and column type over queries of rows with
// and without NULLs, of none, and correlated, in a select list, a WHERE
// and under NOT, against the standard's answer.
TEST_F(QuantifiedComparisons, AnswerByTheStandardsThreeValuedRules) {
  const std::map<int, std::optional<int>> rank = {{1, 1}, {2, 3}, {3, std::nullopt}, {4, 2}, {5, 1}};
  const struct {
    const char* where;
    std::function<bool(int outer, int inner)> takes;
  } queries[] = {
      {"X.K IN (2, 4)", [](int, int k) { return k == 2 || k == 4; }},
      {"X.K IN (2, 3)", [](int, int k) { return k == 2 || k == 3; }},
      {"X.K = 0", [](int, int) { return false; }},
      {"X.K <> O.K", [](int o, int k) { return k != o; }},
      {"X.K > O.K AND X.K <> 3", [](int o, int k) { return k > o && k != 3; }},
  };
  const std::pair<const char*, bool> quantifiers[] = {{"ANY", false}, {"SOME", false}, {"ALL", true}};
  // x and the query's item: the columns, and values computed of them.
  const std::pair<const char*, const char*> operands[] = {
      {"O.I", "X.I"},         {"O.N", "X.N"},   {"O.S", "X.S"}, {"O.D", "X.D"}, {"O.TS", "X.TS"}, {"O.C", "X.C"},
      {"O.N + 0", "X.N * 1"}, {"O.C * 1", "X.C + INTERVAL '0' DAY"}, {"O.D + INTERVAL '0' DAY", "X.D - INTERVAL '0' DAY"},
  };
  for (const auto& [x, item] : operands)
    for (const char* sign : {"=", "<>", "<", "<=", ">", ">="})
      for (const auto& [quantifier, all] : quantifiers)
        for (const auto& query : queries) {
          const std::string comparison = std::string(x) + ' ' + sign + ' ' + quantifier + " (SELECT " + item +
                                         " FROM SALES.QV X WHERE " + query.where + ')';
          Rows answer, holding, failing;
          for (const auto& [k, x] : rank) {
            std::vector<std::optional<int>> rows;
            for (const auto& [inner, value] : rank)
              if (query.takes(k, inner)) rows.push_back(value);
            const std::string value = QuantifiedModel(sign, all, x, rows);
            answer.push_back({std::to_string(k), value});
            if (value == "1") holding.push_back({std::to_string(k)});
            if (value == "0") failing.push_back({std::to_string(k)});
          }
          std::vector<TCase> cases = {{"SELECT K, " + comparison + " FROM SALES.QV O ORDER BY K", answer}};
          if (std::string_view(query.where) == queries[3].where) {
            cases.push_back({"SELECT K FROM SALES.QV O WHERE " + comparison + " ORDER BY K", holding});
            cases.push_back({"SELECT K FROM SALES.QV O WHERE NOT (" + comparison + ") ORDER BY K", failing});
          }
          Check(cases);
        }
}

// A default of bits fits no column type the stand-in has: refused where
// defined, not at every INSERT leaving the column out. A constraint's and
// a view column's name past the server's 36 bytes are refused where made,
// as a table's is; one of 36 is made.
TEST_F(Statements, DefinitionsOfBitsAndLongConstraintOrViewColumnNamesAreRefusedWhereMade) {
  const std::string over(37, 'N'), longest(36, 'N');
  const std::string misfit = kRefusedBy + "JYP9122E 列のデフォルト値が列のデータ型に合いません。列のデータ型の値を指定してください: ";
  const std::string tooLong = kRefusedBy + "JYP9123E 名前が長すぎます。36バイト以内の名前を指定してください: " + over;
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.T (A INTEGER)"), "");
  const struct {
    std::string sql;
    std::string refusal;  // "" where made
  } cases[] = {
      {"CREATE TABLE SALES.D1 (K INTEGER, C INTEGER DEFAULT X'41')", misfit + "C INTEGER DEFAULT X'41'"},
      {"CREATE TABLE SALES.D2 (K INTEGER, C CHAR(4) DEFAULT (X'41'))", misfit + "C CHAR(4) DEFAULT (X'41')"},
      {"ALTER TABLE SALES.T ADD C VARCHAR(4) DEFAULT X'41'", misfit + "C VARCHAR(4) DEFAULT X'41'"},
      {"ALTER TABLE SALES.T ADD CONSTRAINT " + over + " CHECK (A > 0)", tooLong},
      {"CREATE TABLE SALES.T2 (A INTEGER, CONSTRAINT " + over + " PRIMARY KEY (A))", tooLong},
      {"CREATE TABLE SALES.T3 (A INTEGER CONSTRAINT " + over + " NOT NULL)", tooLong},
      {"CREATE VIEW SALES.V (A, " + over + ") AS SELECT A, A FROM SALES.T", tooLong},
      {"ALTER TABLE SALES.T ADD CONSTRAINT " + longest + " CHECK (A > 0)", ""},
      {"CREATE VIEW SALES.V (A, " + longest + ") AS SELECT A, A FROM SALES.T", ""},
      {"INSERT INTO SALES.T VALUES (1)", ""},
      {"SELECT " + longest + " FROM SALES.V", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(RunFailure(*session_, c.sql), c.refusal);
  }
  EXPECT_EQ(AnswerOf(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'SALES'").rows,
            (Rows{{"2"}}));
}

// A quantified comparison is typed as every comparison is: a pair of
// types a server does not compare, a string of no value of a date's or an
// interval's type, a query of more than one column and an ungrouped x are
// refused in the words and codes of the scalar subquery's and IN's forms;
// a string compared with a date's or an interval's query is read as a
// value of that type.
TEST_F(QuantifiedComparisons, AreTypedAsEveryComparison) {
  const std::string compared =
      "JYP9089E この日時または時間隔の演算と変換は指定できません(日時は同じ型の値か DATE '2024-01-31' "
      "などの日時リテラルと比較してください): ";
  const std::string columns = "JYP9034E 副問合せの列の数が一致しません";
  const std::string ungrouped = "JYP9093E グループ化されていない列は集合関数の外には指定できません: ";
  Check({
      {"SELECT K FROM SALES.QV WHERE D = (SELECT I FROM SALES.QV WHERE K = 1)", {},
       compared + "DATE = (SELECT I FROM SALES.QV WHERE K = 1)"},
      {"SELECT K FROM SALES.QV WHERE D = ANY (SELECT I FROM SALES.QV)", {},
       compared + "DATE = ANY (SELECT I FROM SALES.QV)"},
      {"SELECT K FROM SALES.QV WHERE I < ALL (SELECT D FROM SALES.QV)", {}, compared + "I < ALL DATE"},
      {"SELECT K FROM SALES.QV WHERE C > ALL (SELECT INTERVAL '1' YEAR FROM SALES.QV)", {},
       kTemporal + "INTERVAL DAY > ALL INTERVAL YEAR"},
      {"SELECT K FROM SALES.QV WHERE TS <> SOME (SELECT CAST(TS AS TIME) FROM SALES.QV)", {},
       kTemporal + "TIMESTAMP <> SOME TIME"},
      {"SELECT K FROM SALES.QV WHERE C >= ANY (SELECT I FROM SALES.QV)", {},
       kTemporal + "INTERVAL DAY >= ANY (SELECT I FROM SALES.QV)"},
      {"SELECT K FROM SALES.QV WHERE K = 1 AND (SELECT MAX(D) FROM SALES.QV) != ALL (SELECT C FROM SALES.QV)", {},
       compared + "DATE != ALL INTERVAL DAY"},
      {"SELECT K FROM SALES.QV WHERE I IN (SELECT I, N FROM SALES.QV)", {}, columns},
      {"SELECT K FROM SALES.QV WHERE I = ANY (SELECT I, N FROM SALES.QV)", {}, columns},
      {"SELECT K FROM SALES.QV WHERE I <> ALL (SELECT * FROM SALES.QV)", {}, columns},
      {"SELECT K FROM SALES.QV WHERE 'x' = ANY (SELECT D FROM SALES.QV)", {},
       "JYP5017E 日時と比較する文字列が日時の値ではありません(DATE 'YYYY-MM-DD' の形で指定してください): 'x'"},
      {"SELECT K FROM SALES.QV WHERE 'x' < ALL (SELECT C FROM SALES.QV)", {},
       "JYP5017E 時間隔と比較する文字列が時間隔の値ではありません(INTERVAL 'D' DAY の形で指定してください): 'x'"},
      {"SELECT K FROM SALES.QV GROUP BY K HAVING I > ALL (SELECT I FROM SALES.QV)", {}, ungrouped + "I"},
      {"SELECT K FROM SALES.QV HAVING SUM(I) > ALL (SELECT I FROM SALES.QV)", {}, ungrouped + "K"},
      // Taken.
      {"SELECT K FROM SALES.QV WHERE '2024-02-10' = ANY (SELECT D FROM SALES.QV) AND K = 1", {{"1"}}},
      {"SELECT K FROM SALES.QV WHERE '10' < ANY (SELECT C FROM SALES.QV) AND K = 1", {{"1"}}},
      {"SELECT K FROM SALES.QV WHERE '10' < ALL (SELECT C FROM SALES.QV WHERE C IS NOT NULL)", {}},
      {"SELECT K FROM SALES.QV WHERE S >= ALL (SELECT X.S FROM SALES.QV X WHERE X.S IS NOT NULL)", {{"2"}}},
      {"SELECT K FROM SALES.QV WHERE I =ANY(SELECT I FROM SALES.QV) ORDER BY K", {{"1"}, {"2"}, {"4"}, {"5"}}},
  });
}

// A quantified comparison answers wherever a condition or a value stands
// (HAVING, ON, a CASE, a nested and correlated query, a view, whose
// catalogue text keeps it as written), its item is named as written, and
// a prepared statement's bound x is compared by its value.
TEST_F(QuantifiedComparisons, AnswerInEveryPlace) {
  Check({
      {"SELECT S, COUNT(*) FROM SALES.QV GROUP BY S "
       "HAVING MIN(N) >= ALL (SELECT X.N FROM SALES.QV X WHERE X.S IS NOT NULL) ORDER BY S",
       {{"d", "1"}}},
      {"SELECT O.K, P.K FROM SALES.QV O JOIN SALES.QV P ON O.I < ALL (SELECT X.I FROM SALES.QV X WHERE X.K = P.K) "
       "ORDER BY 1, 2",
       {{"1", "2"}, {"1", "4"}, {"4", "2"}, {"5", "2"}, {"5", "4"}}},
      {"SELECT K, CASE WHEN D > ALL (SELECT X.D FROM SALES.QV X WHERE X.K <> O.K AND X.D IS NOT NULL) THEN 'last' "
       "ELSE 'not' END FROM SALES.QV O ORDER BY K",
       {{"1", "not"}, {"2", "last"}, {"3", "not"}, {"4", "not"}, {"5", "not"}}},
      {"SELECT K FROM SALES.QV O WHERE EXISTS (SELECT 1 FROM SALES.QV X WHERE X.C = ANY "
       "(SELECT Y.C FROM SALES.QV Y WHERE Y.K <> X.K AND Y.K <> O.K AND Y.K <> 1)) ORDER BY K",
       {{"1"}, {"2"}, {"3"}, {"4"}}},
      {"SELECT K FROM SALES.QV WHERE (I > ANY (SELECT X.I FROM SALES.QV X)) = ALL (SELECT 1 FROM SALES.QV) ORDER BY K",
       {{"2"}, {"4"}}},
      {"SELECT K FROM SALES.QV WHERE I = ALL (SELECT I FROM SALES.QV WHERE K = 9 UNION SELECT 1 FROM SALES.QV) "
       "ORDER BY K",
       {{"1"}, {"5"}}},
      {"SELECT K, C = ANY (SELECT C FROM SALES.TF) FROM SALES.QV ORDER BY K",
       {{"1", "0"}, {"2", "0"}, {"3", "NULL"}, {"4", "0"}, {"5", "0"}}},
  });
  ASSERT_EQ(RunFailure(*session_, "CREATE VIEW SALES.QW AS SELECT K, N > ALL (SELECT X.N FROM SALES.QV X "
                                  "WHERE X.K <> SALES.QV.K) AS TOP FROM SALES.QV"),
            "");
  Check({
      {"SELECT K, TOP FROM SALES.QW ORDER BY K", {{"1", "0"}, {"2", "NULL"}, {"3", "NULL"}, {"4", "0"}, {"5", "0"}}},
      {"SELECT DESC_VALUE FROM RDBII_SYSTEM.RDBII_DESCRIPTION",
       {{"SELECT K, N > ALL (SELECT X.N FROM SALES.QV X WHERE X.K <> SALES.QV.K) AS TOP FROM SALES.QV"}}},
  });
  const testing_odbc::TAnswer named =
      AnswerOf(*session_, "SELECT K > ALL (SELECT I FROM SALES.QV WHERE K < 3) FROM SALES.QV WHERE K = 1",
               testing_odbc::TRunBy::Opened);
  ASSERT_EQ(named.fields.size(), 1U) << named.error;
  EXPECT_TRUE(named.fields[0].starts_with("K > ALL (SELECT I FROM SALES.QV WHERE K < 3) ")) << named.fields[0];
  // Bound as the program binds values: a NULL x over no row and over rows,
  // and a decimal past a double's digits.
  const struct {
    const char* sql;
    std::vector<QVariant> values;
    Rows rows;
  } bound[] = {
      {"SELECT ? = ANY (SELECT X.I FROM SALES.QV X WHERE X.K = ?) FROM SALES.QV WHERE K = 1", {QVariant(), 0}, {{"0"}}},
      {"SELECT ? <> ALL (SELECT X.I FROM SALES.QV X WHERE X.K = ?) FROM SALES.QV WHERE K = 1", {QVariant(), 0}, {{"1"}}},
      {"SELECT ? = ANY (SELECT X.I FROM SALES.QV X WHERE X.K = ?) FROM SALES.QV WHERE K = 1", {QVariant(), 1}, {{""}}},
      {"SELECT ? >= ALL (SELECT X.I FROM SALES.QV X WHERE X.K IN (1, 4)) FROM SALES.QV WHERE K < ? ORDER BY K",
       {2, 3}, {{"1"}, {"1"}}},
      {"SELECT K FROM SALES.QV O WHERE ? = ANY (SELECT X.N FROM SALES.QV X WHERE X.K = O.K)",
       {QStringLiteral("9.00000000000000000002")}, {{"4"}}},
  };
  for (const auto& c : bound) {
    SCOPED_TRACE(c.sql);
    QSqlQuery query(session_->Database());
    ASSERT_TRUE(query.prepare(QString::fromStdString(session_->Rewrite(c.sql))));
    for (const QVariant& value : c.values) query.addBindValue(value);
    ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    Rows rows;
    while (query.next()) rows.push_back({query.value(0).toString().toStdString()});
    session_->StatementDone();
    EXPECT_EQ(rows, c.rows);
  }
}

// Rows of CHAR, NCHAR and VARCHAR columns whose values differ by trailing
// blanks alone, a CHAR column of another length to join them with, an
// index, a table copied by a query, a table whose keys are CHAR and NCHAR,
// and one to be made over as an earlier stand-in made it.
class BlankPadded : public TypedForms {
 protected:
  void SetUp() override {
    TypedForms::SetUp();
    for (const char* sql :
         {"CREATE TABLE SALES.CA (I INTEGER, C CHAR(5), N NCHAR(4), V VARCHAR(5))",
          "INSERT INTO SALES.CA VALUES (1, 'ab', 'ab', 'ab')", "INSERT INTO SALES.CA VALUES (2, 'ab  ', 'ab  ', 'ab  ')",
          "INSERT INTO SALES.CA VALUES (3, 'abc', 'abc', 'abc')", "CREATE INDEX SALES.CA_C ON CA (C)",
          "CREATE TABLE SALES.CB (J INTEGER, D CHAR(3))", "INSERT INTO SALES.CB VALUES (10, 'ab')",
          "INSERT INTO SALES.CB VALUES (20, 'abc')", "INSERT INTO SALES.CB VALUES (30, 'a')",
          "CREATE TABLE SALES.CC AS SELECT I, C FROM SALES.CA", "CREATE TABLE SALES.CO (D CHAR(3))",
          "INSERT INTO SALES.CO VALUES ('ab')",
          "CREATE TABLE SALES.CK (K CHAR(4) NOT NULL PRIMARY KEY, U NCHAR(3), UNIQUE (U))"})
      ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  }

  // The answers, the keys and the index's look-up.
  void CheckPadded() {
    const Rows firstTwo = {{"1"}, {"2"}};
    const Rows joined = {{"1", "10"}, {"2", "10"}, {"3", "20"}};
    Check({
        {"SELECT I FROM SALES.CA WHERE C = 'ab   ' ORDER BY I", firstTwo},
        {"SELECT I FROM SALES.CA WHERE 'ab' = C ORDER BY I", firstTwo},
        {"SELECT I FROM SALES.CA WHERE C <> 'ab ' ORDER BY I", {{"3"}}},
        {"SELECT I FROM SALES.CA WHERE C < 'abc' ORDER BY I", firstTwo},
        {"SELECT I FROM SALES.CA WHERE C > 'ab' ORDER BY I", {{"3"}}},
        {"SELECT I FROM SALES.CA WHERE C IN ('ab ', 'x') ORDER BY I", firstTwo},
        {"SELECT I FROM SALES.CA WHERE C BETWEEN 'ab ' AND 'ab' ORDER BY I", firstTwo},
        {"SELECT I FROM SALES.CA WHERE C = (SELECT D FROM SALES.CB WHERE J = 10) ORDER BY I", firstTwo},
        {"SELECT I FROM SALES.CA WHERE N = 'ab ' ORDER BY I", firstTwo},
        {"SELECT I FROM SALES.CC WHERE C = 'ab' ORDER BY I", firstTwo},
        // LIKE matches the characters stored; CHARACTER VARYING keeps
        // every blank.
        {"SELECT I FROM SALES.CA WHERE C LIKE 'ab' ORDER BY I", {{"1"}}},
        {"SELECT I FROM SALES.CA WHERE V = 'ab' ORDER BY I", {{"1"}}},
        {"SELECT A.I, B.J FROM SALES.CA A JOIN SALES.CB B ON A.C = B.D ORDER BY 1", joined},
        {"SELECT A.I, B.J FROM SALES.CA A, SALES.CB B WHERE B.D = A.C ORDER BY 1", joined},
        {"SELECT COUNT(*) FROM SALES.CA GROUP BY C ORDER BY 1", {{"1"}, {"2"}}},
        {"SELECT COUNT(*) FROM SALES.CA GROUP BY N ORDER BY 1", {{"1"}, {"2"}}},
        {"SELECT COUNT(DISTINCT C), COUNT(DISTINCT N), COUNT(DISTINCT V) FROM SALES.CA", {{"2", "2", "3"}}},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT C FROM SALES.CA) X", {{"2"}}},
        // 'ab' and 'ab  ' tie, so the second key orders them.
        {"SELECT I FROM SALES.CA ORDER BY C, I DESC", {{"2"}, {"1"}, {"3"}}},
    });
    const std::string duplicate = "JYP5018E";
    for (const char* sql : {"INSERT INTO SALES.CK (K, U) VALUES ('ab  ', 'y')",
                            "INSERT INTO SALES.CK (K, U) VALUES ('cd', 'x ')"}) {
      SCOPED_TRACE(sql);
      EXPECT_NE(RunFailure(*session_, sql).find(duplicate), std::string::npos);
    }
    const Rows plan =
        testing_odbc::SqliteQuery(*session_, "EXPLAIN QUERY PLAN " + session_->Rewrite("SELECT I FROM SALES.CA WHERE C = 'ab '"));
    session_->StatementDone();
    ASSERT_FALSE(plan.empty());
    EXPECT_NE(plan.back().back().find("INDEX CA_C"), std::string::npos) << plan.back().back();
  }
};

// A server pads the shorter of two fixed-length character strings with
// blanks before it compares them: trailing blanks count for nothing in a
// comparison with a literal or a column of another length, a group,
// DISTINCT, an order or a key, and an index still finds the row; a new
// session compares so too. A table whose CHAR columns were made before
// keeps comparing every character.
TEST_F(BlankPadded, FixedLengthStringsCompareBlankPadded) {
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.CK (K, U) VALUES ('ab', 'x')"), "");
  // A column added later, and a key over rows already equal so.
  for (const char* sql : {"ALTER TABLE SALES.CK ADD E CHAR(2)", "INSERT INTO SALES.CK VALUES ('cd', 'y', 'e')",
                          "INSERT INTO SALES.CK VALUES ('ef', 'z', 'e ')"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  EXPECT_NE(RunFailure(*session_, "ALTER TABLE SALES.CK ADD CONSTRAINT CK_E UNIQUE (E)").find("JYP5018E"),
            std::string::npos);
  Check({{"SELECT K FROM SALES.CK WHERE E = 'e' ORDER BY K", {{"cd"}, {"ef"}}}});
  CheckPadded();

  session_.reset();
  {
    // CO as an earlier stand-in made it: its column without the collation.
    symfoware::SqliteFile file(symfoware::SchemaFilePath(odbc_.Path("ORVTEST"), "SALES"));
    for (const char* sql : {"CREATE TABLE MADE_BEFORE (D CHAR(3))", "INSERT INTO MADE_BEFORE SELECT * FROM CO",
                            "DROP TABLE CO", "ALTER TABLE MADE_BEFORE RENAME TO CO"})
      ASSERT_TRUE(QSqlQuery(file.Database()).exec(QString::fromLatin1(sql))) << sql;
  }
  session_ = Open();
  CheckPadded();
  Check({{"SELECT COUNT(*) FROM SALES.CO WHERE D = 'ab '", {{"0"}}},
         {"SELECT COUNT(*) FROM SALES.CO WHERE D = 'ab'", {{"1"}}}});
}

}  // namespace
