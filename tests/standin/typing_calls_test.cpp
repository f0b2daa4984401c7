// Every call has the type a server gives its value: the server's
// functions answer by its rules, SQLite's own are refused naming the call
// as written and the server's form to write.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "typing_fixture.h"

namespace standin_typing {

// SQLite's functions the server has in another form are refused naming
// the call and the form to write; the server's forms answer by its rules, and a
// refusal names them as written.
TEST_F(Typing, SqliteFunctionsAreRefusedNamingTheServersForm) {
  const std::string unknown = "JYP9050E 関数が存在しません(";
  const std::string write = " を指定してください): ";
  Check({
      {"SELECT IFNULL(S, 'x') FROM SALES.TY WHERE K = 1", {}, (unknown + "COALESCE(...)" + write + "IFNULL(S, 'x')").c_str()},
      {"SELECT K FROM SALES.TY GROUP BY K HAVING total(K) > 0", {},
       (unknown + "COALESCE(SUM(...), 0)" + write + "TOTAL(K)").c_str()},
      {"SELECT SUBSTR(S, 2, 1) FROM SALES.TY WHERE K = 1", {},
       (unknown + "SUBSTRING(... FROM s FOR n)" + write + "SUBSTR(S, 2, 1)").c_str()},
      {"SELECT K FROM SALES.TY WHERE INSTR(S, 'c') > 0", {},
       (unknown + "POSITION(... IN ...)" + write + "INSTR(S, 'c')").c_str()},
      {"SELECT (SELECT MAX(Length(S)) FROM SALES.TY) FROM SALES.TY WHERE K = 1", {},
       (unknown + "CHAR_LENGTH(...)" + write + "LENGTH(S)").c_str()},
      {"SELECT LTRIM(S, 'a') FROM SALES.TY WHERE K = 1", {},
       (unknown + "TRIM(LEADING 'c' FROM ...)" + write + "LTRIM(S, 'a')").c_str()},
      {"SELECT CASE WHEN K = 1 THEN RTRIM(S, 'e') END FROM SALES.TY WHERE K = 1", {},
       (unknown + "TRIM(TRAILING 'c' FROM ...)" + write + "RTRIM(S, 'e')").c_str()},
      // The server's forms.
      {"SELECT POSITION('c' IN S), POSITION('z' IN S), POSITION('' IN S), POSITION('語' IN '日本語'), "
       "CHAR_LENGTH(S), CHARACTER_LENGTH('日本語'), LTRIM('  a'), RTRIM('a  ') FROM SALES.TY WHERE K = 1",
       {{"3", "0", "1", "3", "5", "3", "a", "a"}}},
      {"SELECT K FROM SALES.TY WHERE POSITION('b' IN S) = 2 AND CHAR_LENGTH(SUBSTRING(S FROM 2)) = 4", {{"1"}}},
      {"SELECT POSITION(NULL IN S), CHAR_LENGTH(NULL) FROM SALES.TY WHERE K = 1", {{"", ""}}},
      // Named as written, not as the stand-in runs them.
      {"SELECT POSITION(D1 IN S) FROM SALES.TY WHERE K = 1", {}, "JYP9132E: POSITION(DATE IN S)"},
      {"SELECT POSITION('a' IN K) FROM SALES.TY WHERE K = 1", {}, "JYP9140E: POSITION('a' IN K)"},
      {"SELECT TRIM(LEADING 'x' FROM D1) FROM SALES.TY WHERE K = 1", {}, "JYP9132E: TRIM(LEADING 'x' FROM DATE)"},
      {"SELECT TRIM(T) FROM SALES.TY WHERE K = 1", {}, "JYP9132E: TRIM(TIME)"},
      {"SELECT POSITION('a' IN S) || 'x' FROM SALES.TY WHERE K = 1", {}, "JYP9140E: POSITION('a' IN S) || 'x'"},
      {"SELECT SUBSTRING(S FROM 1 FOR 2) + 1 FROM SALES.TY WHERE K = 1", {},
       "JYP9131E: SUBSTRING(S FROM 1 FOR 2) + 1"},
      {"SELECT EXTRACT(DAY FROM D1) || 'x' FROM SALES.TY WHERE K = 1", {}, "JYP9140E: EXTRACT(DAY FROM D1) || 'x'"},
  });
}

// A call is taken only of a function the server has and the stand-in
// types, or of a user's function the catalogue holds: SQLite's others
// (its window functions, its text, date and number functions, its form
// of a server's word) are refused naming the call as written, wherever it
// stands, and a window's OVER as a syntax error. The stand-in's own
// functions are its rewriting's alone.
TEST_F(Typing, OnlyTheServersFunctionsAreCalled) {
  const std::string unknown = "JYP9050E 関数が存在しません: ";
  const auto refused = [&](const char* call) { return unknown + call; };
  const std::string calls[] = {refused("PRINTF('%d', K)"), refused("HEX(S)"), refused("RANDOM()"),
                               refused("JULIANDAY(D1)"), refused("STRFTIME('%Y', D1)"), refused("PI()"),
                               refused("CHAR(65)"), refused("DATE('now')"), refused("TIME(T)"),
                               refused("CONCAT(S, 'x')"), refused("\"upper\"(S)"), refused("SALES.NONE(K)"),
                               refused("ROW_NUMBER()")};
  Check({
      {"SELECT PRINTF('%d', K) FROM SALES.TY WHERE K = 1", {}, calls[0].c_str()},
      {"SELECT K FROM SALES.TY WHERE HEX(S) = '61'", {}, calls[1].c_str()},
      {"SELECT K FROM SALES.TY ORDER BY RANDOM()", {}, calls[2].c_str()},
      {"SELECT (SELECT MAX(JULIANDAY(D1)) FROM SALES.TY) FROM SALES.TY WHERE K = 1", {}, calls[3].c_str()},
      {"SELECT CASE WHEN K = 1 THEN STRFTIME('%Y', D1) END FROM SALES.TY", {}, calls[4].c_str()},
      {"SELECT K * PI() FROM SALES.TY WHERE K = 1", {}, calls[5].c_str()},
      {"SELECT CHAR(65) FROM SALES.TY WHERE K = 1", {}, calls[6].c_str()},
      {"SELECT K FROM SALES.TY WHERE D1 < DATE('now')", {}, calls[7].c_str()},
      {"SELECT K FROM SALES.TY GROUP BY K HAVING MAX(TIME(T)) IS NULL", {}, calls[8].c_str()},
      {"INSERT INTO SALES.TZ (K, S) SELECT K, CONCAT(S, 'x') FROM SALES.TY", {}, calls[9].c_str()},
      {"SELECT \"upper\"(S) FROM SALES.TY WHERE K = 1", {}, calls[10].c_str()},
      {"SELECT SALES.NONE(K) FROM SALES.TY WHERE K = 0", {}, calls[11].c_str()},
      {"SELECT ROW_NUMBER() OVER (ORDER BY K) FROM SALES.TY", {}, calls[12].c_str()},
      {"SELECT K, SUM(K) OVER (ORDER BY K) FROM SALES.TY", {}, "JYP9010E: OVER"},
      {"SELECT K, COUNT(*) OVER W FROM SALES.TY WINDOW W AS (ORDER BY K)", {}, "JYP9010E: OVER"},
      // The stand-in's own functions, whatever the spelling.
      {"SELECT STANDIN_SUBSTRING(S, 1, 2) FROM SALES.TY WHERE K = 1", {}, "JYP3513E: STANDIN_SUBSTRING(S, 1, 2)"},
      {"SELECT \"STANDIN_POSITION\"('b', S) FROM SALES.TY WHERE K = 1", {}, "JYP3513E"},
      {"SELECT standin_datetime_of_date('2024-01-01') FROM SALES.TY WHERE K = 1", {}, "JYP3513E"},
      // The server's words and functions, and the forms the stand-in
      // rewrites, are no unknown calls.
      {"WITH Q (A) AS (SELECT K FROM SALES.TY WHERE S LIKE ('a' || '%') AND S NOT LIKE ('x%')) SELECT A FROM Q "
       "WHERE A IN (1, 2) AND EXISTS (SELECT 1 FROM SALES.TY) ORDER BY A",
       {{"1"}}},
      {"SELECT CAST(K AS CHAR(3)), CAST(K AS NATIONAL CHAR(3)), \"UPPER\"(S), LTRIM(' a'), ABS(-K), MOD(K, 2), "
       "NVL(S, 'n'), COALESCE(S, 'n'), CHAR_LENGTH(S), EXTRACT(DAY FROM D1), POSITION('b' IN S), "
       "SUBSTRING(S FROM 2 FOR 2), TRIM(LEADING 'a' FROM S) FROM SALES.TY WHERE K = 1",
       {{"1", "1", "ABCDE", "a", "1", "1", "abcde", "abcde", "5", "1", "2", "bc", "bcde"}}},
  });
  // A definition calls none either, where it holds values.
  const std::pair<const char*, std::string> definitions[] = {
      {"CREATE VIEW SALES.V1 (A) AS SELECT HEX(S) FROM SALES.TY", refused("HEX(S)")},
      {"CREATE TABLE SALES.C1 (A INTEGER CHECK (A > 0 AND ABS(A) < UNICODE('x')))", refused("UNICODE('x')")},
      {"CREATE TABLE SALES.C2 AS SELECT K, QUOTE(S) Q FROM SALES.TY", refused("QUOTE(S)")},
      {"ALTER TABLE SALES.TZ ADD CONSTRAINT TZ_C CHECK (SIGN(K) >= 0 AND IIF(K > 0, 1, 0) = 1)",
       refused("IIF(K > 0, 1, 0)")},
      {"CREATE VIEW SALES.V2 AS SELECT K FROM SALES.TY WHERE STANDIN_TRIM('BOTH', S) = 'a'", "JYP3513E"},
  };
  for (const auto& [sql, refusal] : definitions) {
    const std::string failure = RunFailure(*session_, sql);
    EXPECT_NE(failure.find(refusal), std::string::npos) << sql << ": " << failure;
  }
  EXPECT_EQ(RunFailure(*session_, "CREATE VIEW SALES.V3 (A, L) AS SELECT K, CHAR_LENGTH(S) FROM SALES.TY"), "");
}

// Every call's value has its type, as the server gives it: a function's
// by its rule, a CAST's the type cast to, over columns, literals, CASE
// and subqueries; a form over the wrong type is refused, never left to
// SQLite's own meaning.
TEST_F(Typing, EveryCallHasItsType) {
  Check({
      {"SELECT CHAR_LENGTH(S) || 'x' FROM SALES.TY WHERE K = 1", {}, "JYP9140E: CHAR_LENGTH(S) || 'x'"},
      {"SELECT COUNT(*) || 'x' FROM SALES.TY", {}, "JYP9140E: COUNT(*) || 'x'"},
      {"SELECT UPPER(S) + 1 FROM SALES.TY WHERE K = 1", {}, "JYP9131E: UPPER(S) + 1"},
      {"SELECT K FROM SALES.TY WHERE LOWER(S) > 5", {}, "JYP9141E: LOWER(S) > 5"},
      {"SELECT K FROM SALES.TY WHERE ABS(K) = 'a'", {}, "JYP5021E: a"},
      {"SELECT CAST(K AS CHARACTER(3)) + 1 FROM SALES.TY WHERE K = 1", {}, "JYP9131E: CAST(K AS CHARACTER(3)) + 1"},
      {"SELECT COALESCE(CAST(K AS VARCHAR(3)), 0) FROM SALES.TY WHERE K = 1", {}, "JYP9141E"},
      {"SELECT CASE WHEN K = 1 THEN UPPER(S) ELSE 0 END FROM SALES.TY", {}, "JYP9141E"},
      {"SELECT (SELECT CHAR_LENGTH(S) FROM SALES.TY WHERE K = 1) || 'x' FROM SALES.TY WHERE K = 1", {}, "JYP9140E"},
      {"SELECT CAST(CHAR_LENGTH(S) AS VARCHAR(2)) || 'x', UPPER(S) || CAST(COUNT(*) AS VARCHAR(1)) "
       "FROM SALES.TY WHERE K = 1 GROUP BY S",
       {{"5x", "ABCDE1"}}},
  });
}

// A quotient of exact numbers is a decimal of the digits a quotient keeps
// (31 significant digits, cut toward zero), never a double; of integers
// an integer; beside a double a double.
TEST_F(Typing, QuotientsOfDecimalsAreDecimals) {
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.DQ (K INTEGER, N DECIMAL(7, 2), F DOUBLE PRECISION)"), "");
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.DQ VALUES (1, 10.00, 0.5)"), "");
  Check({
      {"SELECT 1 / 3.0, 7 / 2, 7 / 2.0, 1.0 / 8 FROM SALES.DQ",
       {{"0.3333333333333333333333333333333", "3", "3.5", "0.125"}}},
      {"SELECT N / 3, N / 4, N / F, K / 2 FROM SALES.DQ", {{"3.333333333333333333333333333333", "2.5", "20", "0"}}},
      {"SELECT K FROM SALES.DQ WHERE N / 3 > 3.3333333333333333 AND 1 / 3.0 < 0.33333333333333334", {{"1"}}},
      {"SELECT N / 0 FROM SALES.DQ", {}, "JYP5025E"},
  });
}

}  // namespace standin_typing
