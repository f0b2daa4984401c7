#include "standin/symfoware/reading/rewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/reading/parser.h"

namespace {

struct RewriteCase {
  const char* sql;
  const char* expected;
};

// The statement rewritten, alike whether the rewriter cuts it into tokens
// or is given them cut already, as a statement's first run gives them.
std::string Rewritten(const std::string& sql) {
  const std::string cut = symfoware::RewriteStatement(sql);
  const std::vector<symfoware::TTokenPlace> places = symfoware::TokenPlaces(sql);
  EXPECT_EQ(symfoware::RewriteStatement(sql, &places), cut) << sql;
  return cut;
}

TEST(RewriteStatement, TurnsSymfowareSqlIntoSqlite) {
  const RewriteCase cases[] = {
      // lock and limit options
      {"SELECT A FROM T WITH OPTION LOCK_MODE(NO LOCK)", "SELECT A FROM T "},
      {"SELECT A FROM T WHERE TYPE = 'T'WITH OPTION LOCK_MODE(NO LOCK)", "SELECT A FROM T WHERE TYPE = 'T'"},
      {"SELECT * FROM T ORDER BY 1 WITH OPTION LIMIT (100)", "SELECT * FROM T ORDER BY 1  LIMIT 100"},
      {"SELECT * FROM T\r\n ORDER BY 2 DESC\r\n  \r\n WITH OPTION LIMIT (50)\r\n WITH OPTION LOCK_MODE(SHARE LOCK)\r\n",
       "SELECT * FROM T\r\n ORDER BY 2 DESC\r\n  \r\n  LIMIT 50\r\n \r\n"},
      {"SELECT * FROM T with option lock_mode(share lock), limit(5) ", "SELECT * FROM T  LIMIT 5 "},
      {"SELECT * FROM T WITH OPTION LOCK_MODE(NO LOCK)\nUNION SELECT * FROM U",
       "SELECT * FROM T \nUNION SELECT * FROM U"},
      // what is not an option clause stays
      {"CREATE VIEW V AS SELECT * FROM T WITH CHECK OPTION",
       "CREATE VIEW V AS SELECT * FROM T WITH CHECK OPTION"},
      {"SELECT 'WITH OPTION LOCK_MODE(NO LOCK)' FROM T", "SELECT 'WITH OPTION LOCK_MODE(NO LOCK)' FROM T"},
      {"SELECT XWITH OPTION FROM T", "SELECT XWITH OPTION FROM T"},
      // markers
      {"SELECT :A, ':B' FROM T WHERE C = :A", "SELECT ?, ':B' FROM T WHERE C = ?"},
      // typed literals
      {"SELECT N'漢字', DATE'2026-01-02', TIME '10:00:00', TIMESTAMP'2026-01-02 10:00:00'",
       "SELECT '漢字', STANDIN_DATETIME_OF_DATE('2026-01-02'), STANDIN_DATETIME_OF_TIME('10:00:00'), "
       "STANDIN_DATETIME_OF_TIMESTAMP('2026-01-02 10:00:00')"},
      // A whole value of a VALUES row is checked by its column as stored.
      {"INSERT INTO T VALUES (DATE '2026-01-02', 1), (2, TIME '10:00:00') ",
       "INSERT INTO T VALUES ('2026-01-02', 1), (2, '10:00:00') "},
      {"INSERT INTO T VALUES (COALESCE(NULL, DATE '2026-01-02'), (DATE '2026-01-02'))",
       "INSERT INTO T VALUES (COALESCE(NULL, STANDIN_DATETIME_OF_DATE('2026-01-02')), "
       "(STANDIN_DATETIME_OF_DATE('2026-01-02')))"},
      // in a statement the stand-in computes, in the call that keeps its type in sight
      {"SELECT DATE '2026-01-02' + 1, 2 * TIME'10:00:00' FROM T",
       "SELECT STANDIN_DATETIME_OF_DATE('2026-01-02') + 1, 2 * STANDIN_DATETIME_OF_TIME('10:00:00') FROM T"},
      {"SELECT COLUMN_N'x'", "SELECT COLUMN_N'x'"},
      // comments stand where blanks do between the words a rewrite reads
      {"SELECT DATE /* c */ '2026-01-02', TIME -- c\n'10:00:00', TIMESTAMP\n/* a */ /* b */ '2026-01-02 10:00:00'",
       "SELECT STANDIN_DATETIME_OF_DATE('2026-01-02'), STANDIN_DATETIME_OF_TIME('10:00:00'), "
       "STANDIN_DATETIME_OF_TIMESTAMP('2026-01-02 10:00:00')"},
      {"SELECT S /* c */ . Q . -- c\n NEXTVAL", "SELECT NEXTVAL('S', 'Q')"},
      {"SELECT * FROM T WITH /* c */ OPTION LIMIT (/* c */ 5 -- c\n)", "SELECT * FROM T  LIMIT 5"},
      {"CREATE TABLE T (A INTERVAL /* c */ DAY(2) -- c\nTO SECOND)",
       "CREATE TABLE T (A INTERVAL /* c */ DAY \"TO\" SECOND(2))"},
      {"SELECT X. /* c */ S.F(1) FROM T", "SELECT X. /* c */ S.F(1) FROM T"},
      // schema-qualified functions in a query; elsewhere a name before "(" is a table's
      {"SELECT S1.F(1, 'a') FROM RDBII_SYSTEM.RDBII_ASSISTTABLE",
       "SELECT STANDIN_FUNCTION('S1', 'F', 1, 'a') FROM RDBII_SYSTEM.RDBII_ASSISTTABLE"},
      {"(SELECT \"s\".f () + T.C FROM T)", "(SELECT STANDIN_FUNCTION('s', 'F') + T.C FROM T)"},
      {"SELECT A.B.C(1), UPPER(T.C) FROM T", "SELECT A.B.C(1), UPPER(T.C) FROM T"},
      {"CREATE TABLE S1.T (C INTEGER)", "CREATE TABLE S1.T (C INTEGER)"},
      {"INSERT INTO S1.T (C) VALUES (1)", "INSERT INTO S1.T (C) VALUES (1)"},
      // sequence values
      {"SELECT Sales.ORDER_SEQ.NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE",
       "SELECT NEXTVAL('SALES', 'ORDER_SEQ') FROM RDBII_SYSTEM.RDBII_ASSISTTABLE"},
      {"SELECT \"s1\".\"Se\"\"q\".nextval, 'A.B.NEXTVAL' -- C.D.NEXTVAL",
       "SELECT NEXTVAL('s1', 'Se\"q'), 'A.B.NEXTVAL' -- C.D.NEXTVAL"},
      {"SELECT S . Q\n.NEXTVAL", "SELECT NEXTVAL('S', 'Q')"},
      // without its schema in a row statement: the user's, put in as the statement is read
      {"SELECT q.NextVal, T.C FROM T", "SELECT NEXTVAL('', 'Q'), T.C FROM T"},
      {"INSERT INTO T VALUES (\"q 1\" . NEXTVAL, S.NEXTVAL.NEXTVAL)", "INSERT INTO T VALUES (NEXTVAL('', 'q 1'), NEXTVAL('S', 'NEXTVAL'))"},
      {"UPDATE T SET C = Q.NEXTVAL", "UPDATE T SET C = NEXTVAL('', 'Q')"},
      // Database names compare in upper case, trimmed or not.
      {"SELECT 1 FROM D WHERE TRIM(B.DB_NAME) = :DATABASE AND DB_NAME=:X AND DB_NAME = 'lit' AND DB_CODE = :C",
       "SELECT 1 FROM D WHERE TRIM(B.DB_NAME) = UPPER(?) AND DB_NAME=UPPER(?) AND DB_NAME = 'lit' AND DB_CODE = ?"},
      // interval types SQLite can parse, single fields as written; a
      // literal becomes its value's kept text, in a statement the stand-in
      // computes inside the call that keeps its type in sight
      {"CREATE TABLE T (A INTERVAL DAY(2) TO SECOND, B interval year ( 3 )  to\r\nmonth, C INTERVAL HOUR(4))",
       "CREATE TABLE T (A INTERVAL DAY \"TO\" SECOND(2), B interval year \"TO\" month( 3 ), C INTERVAL HOUR(4))"},
      {"CREATE TABLE T (A INTERVAL YEAR TO MONTH, B INTERVAL DAY(3) TO SECOND(2), C INTERVAL HOUR TO SECOND (4), "
       "D INTERVAL SECOND(3,2))",
       "CREATE TABLE T (A INTERVAL YEAR \"TO\" MONTH, B INTERVAL DAY \"TO\" SECOND(3,2), C INTERVAL HOUR \"TO\" "
       "SECOND(2,4), D INTERVAL SECOND(3,2))"},
      {"SELECT INTERVAL '1' DAY, 'INTERVAL DAY(2) TO SECOND', INTERVAL DAY(2) TO",
       "SELECT STANDIN_INTERVAL_OF_3('1 00:00:00'), 'INTERVAL DAY(2) TO SECOND', INTERVAL DAY(2) TO"},
      {"SELECT interval -'1-2' year /* c */ to month, INTERVAL '-1:30' HOUR TO MINUTE, INTERVAL '1.5' SECOND(2,1)",
       "SELECT STANDIN_INTERVAL_OF_7('-1-02'), STANDIN_INTERVAL_OF_11('-0 01:30:00'), "
       "STANDIN_INTERVAL_OF_6('0 00:00:01.5')"},
      // Arithmetic with intervals: a literal beside an operator carries its
      // qualifier, a CAST and the interval between two dates call the
      // stand-in's functions, each part rewritten as the statement is.
      {"SELECT d + INTERVAL '1' DAY(3), CAST(x AS interval hour TO minute), (d - DATE '2024-01-01') YEAR(4) TO MONTH",
       "SELECT D + STANDIN_INTERVAL_OF_3('1 00:00:00'), STANDIN_INTERVAL_CAST_11(X , 2, 6), "
       "STANDIN_DATETIME_DIFFERENCE_7(D ,  STANDIN_DATETIME_OF_DATE('2024-01-01'), 4, 6)"},
  };
  for (const RewriteCase& c : cases) EXPECT_EQ(Rewritten(c.sql), c.expected) << c.sql;
}

TEST(RewriteStatement, RefusesAnOptionClauseInsideParentheses) {
  for (const char* sql : {"SELECT COUNT(A) FROM (SELECT A FROM T WITH OPTION LOCK_MODE(NO LOCK)) AS D",
                          "SELECT * FROM T WHERE A IN (SELECT B FROM U with option limit(1))"}) {
    EXPECT_THROW(symfoware::RewriteStatement(sql), platform::SqlError) << sql;
    const std::vector<symfoware::TTokenPlace> places = symfoware::TokenPlaces(sql);
    EXPECT_THROW(symfoware::RewriteStatement(sql, &places), platform::SqlError) << sql;
  }
  EXPECT_EQ(symfoware::RewriteStatement("SELECT COUNT(A) FROM (SELECT A FROM T) AS D WITH OPTION LOCK_MODE(NO LOCK)"),
            "SELECT COUNT(A) FROM (SELECT A FROM T) AS D ");
}

// Rewrites match whole tokens: nothing starts inside a literal, a quoted
// name or a comment, and what a rewrite drops never glues two literals into
// one.
TEST(RewriteStatement, NeverReachesIntoOrJoinsLiteralsAndQuotedNames) {
  const RewriteCase cases[] = {
      {"SELECT 'a'N'b' FROM T", "SELECT 'a' 'b' FROM T"},
      {"SELECT \"a\"N'b' FROM T", "SELECT \"a\" 'b' FROM T"},
      {"SELECT 'a'DATE '2026-01-02'", "SELECT 'a' STANDIN_DATETIME_OF_DATE('2026-01-02')"},
      {"CREATE TABLE T (D DATE DEFAULT 'a'DATE '2026-01-02')", "CREATE TABLE T (D DATE DEFAULT 'a' '2026-01-02')"},
      {"SELECT 'a'WITH OPTION LOCK_MODE(NO LOCK)'b'", "SELECT 'a' 'b'"},
      {"SELECT (N'x')", "SELECT ('x')"},
      // a reference that would start inside a quoted name or run through a literal
      {"SELECT \"X\", 'a\".\"B\".NEXTVAL' FROM T", "SELECT \"X\", 'a\".\"B\".NEXTVAL' FROM T"},
      {"SELECT \"a.b.NEXTVAL\" FROM T", "SELECT \"a.b.NEXTVAL\" FROM T"},
      {"SELECT \"A\"\"\".B.NEXTVAL", "SELECT NEXTVAL('A\"', 'B')"},
      {"SELECT /* S.Q.NEXTVAL */ 1AB.C.NEXTVAL", "SELECT /* S.Q.NEXTVAL */ 1AB.C.NEXTVAL"},
      // bytes that are not UTF-8 pass unchanged
      {"SELECT '\x82\xa0', S.Q.NEXTVAL", "SELECT '\x82\xa0', NEXTVAL('S', 'Q')"},
  };
  for (const RewriteCase& c : cases) EXPECT_EQ(Rewritten(c.sql), c.expected) << c.sql;
}

// Blanks and comments between tokens cut already are cut as the rewriter
// cuts them: at the ends, between the words a rule reads, unclosed at the
// end, around markers and literals of every kind.
TEST(RewriteStatement, AStatementCutAlreadyIsRewrittenAsWhenCutByTheRewriter) {
  for (const char* sql : {
           "  SELECT A FROM T /* open",
           "-- first\r\nSELECT A\t\r\n--c\r\n,B FROM T -- last",
           "/* a */SELECT/**/A/* b *//* c */FROM T--",
           "SELECT 'it''s', \"a\"\"b\", N'x', X'00' FROM T",
           "INSERT INTO T (A, \"b c\") VALUES (DATE/**/'2024-01-01', TIMESTAMP -- t\n '2024-01-01 10:00:00')",
           "SELECT -1, - -2, 1.5E-3, .5e+2, 1e FROM T WHERE A-- -1\n- 2 > 0",
           "SELECT 名前, \"列\" FROM 表 WHERE 名前 = '値'",
           "SELECT S . Q /* x */ . NEXTVAL, INTERVAL '1' DAY FROM T WITH OPTION LOCK_MODE(NO LOCK)",
           "SELECT :A, ':B' FROM T WHERE C = :A -- :D",
           "UPDATE T SET A = TRIM(BOTH 'x' FROM B), C = SUBSTRING(D FROM 2 FOR 3) WHERE POSITION('a' IN E) > 0",
       })
    Rewritten(sql);
}

// A column's default taking a sequence's value: bare, it is put in the
// parentheses SQLite wants; what SQLite keeps of it reads back as written.
TEST(RewriteStatement, ASequenceDefaultRunsAndReadsBackAsWritten) {
  const RewriteCase cases[] = {
      {"CREATE TABLE T (A INTEGER DEFAULT S.Q.NEXTVAL)", "CREATE TABLE T (A INTEGER DEFAULT (NEXTVAL('S', 'Q')))"},
      {"CREATE TABLE T (A INTEGER DEFAULT (S.Q.NEXTVAL))", "CREATE TABLE T (A INTEGER DEFAULT (NEXTVAL('S', 'Q')))"},
      // a default names its sequence's schema
      {"CREATE TABLE T (A INTEGER DEFAULT Q.NEXTVAL)", "CREATE TABLE T (A INTEGER DEFAULT Q.NEXTVAL)"},
  };
  for (const RewriteCase& c : cases) EXPECT_EQ(Rewritten(c.sql), c.expected) << c.sql;
  const RewriteCase stored[] = {
      {"NEXTVAL('S', 'Q')", "S.Q.NEXTVAL"},
      {"NEXTVAL('', 'Q')", "Q.NEXTVAL"},
      {"NEXTVAL('s 1', 'A\"''B') + 1", "\"s 1\".\"A\"\"'B\".NEXTVAL + 1"},
      {"'NEXTVAL(''S'', ''Q'')'", "'NEXTVAL(''S'', ''Q'')'"},
      {"X.NEXTVAL('S', 'Q')", "X.NEXTVAL('S', 'Q')"},
      {"NEXTVAL('S')", "NEXTVAL('S')"},
  };
  for (const RewriteCase& c : stored) EXPECT_EQ(symfoware::WrittenSequenceValues(c.sql), c.expected) << c.sql;
}

}  // namespace
