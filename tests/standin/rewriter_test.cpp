#include "standin/symfoware/reading/rewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/reading.h"

namespace {

struct RewriteCase {
  const char* sql;
  const char* expected;
};

// The reading of `text` from the tokens the rewrite told is the reading
// of the text cut afresh: its tokens, kind, tables and numbers alike.
void ExpectReadAsCutAfresh(const std::string& text, const std::vector<symfoware::Token>& told) {
  const symfoware::TStatementReading fresh = symfoware::ReadStatement(text);
  const symfoware::TStatementReading handed = symfoware::ReadStatement(text, told);
  ASSERT_EQ(handed.tokens.size(), fresh.tokens.size()) << text;
  for (size_t i = 0; i < fresh.tokens.size(); ++i) {
    const symfoware::Token& a = handed.tokens[i];
    const symfoware::Token& b = fresh.tokens[i];
    EXPECT_TRUE(a.kind == b.kind && a.text == b.text && a.begin == b.begin && a.end == b.end)
        << text << ": token " << i << " '" << a.text << "' [" << a.begin << ", " << a.end << ") against '" << b.text
        << "' [" << b.begin << ", " << b.end << ")";
  }
  EXPECT_EQ(handed.kind, fresh.kind) << text;
  EXPECT_EQ(handed.start, fresh.start) << text;
  EXPECT_EQ(handed.commented, fresh.commented) << text;
  ASSERT_EQ(handed.tables.size(), fresh.tables.size()) << text;
  for (size_t i = 0; i < fresh.tables.size(); ++i) {
    EXPECT_EQ(handed.tables[i].name.schema, fresh.tables[i].name.schema) << text;
    EXPECT_EQ(handed.tables[i].name.name, fresh.tables[i].name.name) << text;
    EXPECT_EQ(handed.tables[i].begin, fresh.tables[i].begin) << text;
  }
  ASSERT_EQ(handed.numbers.size(), fresh.numbers.size()) << text;
  for (size_t i = 0; i < fresh.numbers.size(); ++i) {
    EXPECT_EQ(handed.numbers[i].begin, fresh.numbers[i].begin) << text;
    EXPECT_EQ(handed.numbers[i].end, fresh.numbers[i].end) << text;
    EXPECT_EQ(handed.numbers[i].negative, fresh.numbers[i].negative) << text;
  }
}

// The statement rewritten, alike whether the rewriter cuts it into tokens
// or is given them cut already, as a statement's first run gives them;
// the tokens it tells of its text, when it tells them, read as the text
// cut afresh. Whether it told them into `told`.
std::string Rewritten(const std::string& sql, bool* told = nullptr) {
  const std::string cut = symfoware::RewriteStatement(sql);
  const std::vector<symfoware::TTokenPlace> places = symfoware::TokenPlaces(sql);
  EXPECT_EQ(symfoware::RewriteStatement(sql, &places), cut) << sql;
  const symfoware::TRewrittenStatement withTokens = symfoware::RewriteStatementWithTokens(sql, &places);
  EXPECT_EQ(withTokens.text, cut) << sql;
  if (withTokens.tokens) ExpectReadAsCutAfresh(withTokens.text, *withTokens.tokens);
  if (told) *told = withTokens.tokens.has_value();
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
      // qualifier, a CAST and the interval between two dates (with its form
      // as written) call the stand-in's functions, each part rewritten as
      // the statement is.
      {"SELECT d + INTERVAL '1' DAY(3), CAST(x AS interval hour TO minute), (d - DATE '2024-01-01') YEAR(4) TO MONTH",
       "SELECT D + STANDIN_INTERVAL_OF_3('1 00:00:00'), STANDIN_INTERVAL_CAST_11(X , 2, 6), "
       "STANDIN_DATETIME_DIFFERENCE_7(D ,  STANDIN_DATETIME_OF_DATE('2024-01-01'), 4, 6, "
       "'(d - DATE ''2024-01-01'') YEAR(4) TO MONTH')"},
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

// A script written by hand: comments, quoted names, national and typed
// literals, markers, names past ASCII, options. Where the rewrite tells
// the tokens of what it wrote, the reading from them is that of the text
// cut afresh; it tells them where no rule wrote more than blanks.
TEST(RewriteStatement, TokensToldAsWrittenReadAsTheTextCutAfresh) {
  const struct {
    const char* sql;
    bool told;
  } cases[] = {
      {"insert into b.items (id, day, name) values (1, date '2024-01-02', 'own 1')", true},
      {"INSERT  INTO B.ITEMS(ID,DAY)VALUES(1,DATE/* d */'2024-01-02')", true},
      {"-- head\nINSERT INTO \"b\"\"c\".T (\"x y\", a) VALUES (N'n''x', -1.5E3) -- tail", true},
      {"SELECT 'a'N'b', \"a\"N'b', (N'x') FROM T", true},
      {"SELECT A FROM T WITH OPTION LOCK_MODE(NO LOCK)", true},
      {"SELECT 'a'WITH OPTION LOCK_MODE(NO LOCK)'b'", true},
      {"SELECT A FROM T WITH OPTION LIMIT(10)", false},
      {"SELECT :A, ':B', ? FROM T WHERE C = :A -- :D", false},
      {"UPDATE T SET A = ?, B = - -2, C = .5 WHERE D = 'x' AND E = 1e", true},
      // a typed literal the stand-in computes is written as a call
      {"UPDATE T SET A = 1 WHERE E = TIMESTAMP '2024-01-01 10:00:00'", false},
      {"SELECT 名前, \"列\" FROM 表 WHERE 名前 = '値'", true},
      // a name past ASCII that folds to other bytes, and one to ASCII
      {"select äb, \u017Fx from t", false},
      {"SELECT S.Q.NEXTVAL, INTERVAL '1' DAY FROM T", false},
      {"INSERT INTO T (A) VALUES (Q.NEXTVAL)", false},
      {"DELETE FROM T WHERE A IN (SELECT B FROM U WHERE C > ALL (SELECT D FROM V))", false},
      {"SELECT TRIM(BOTH 'x' FROM B) FROM T", false},
      {"/* a */SELECT/**/A/* b *//* c */FROM T--", true},
      {"  SELECT A FROM T /* open", true},
      {"SELECT '\x82\xa0', A FROM T", true},
  };
  for (const auto& c : cases) {
    bool told = false;
    Rewritten(c.sql, &told);
    EXPECT_EQ(told, c.told) << c.sql;
  }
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
