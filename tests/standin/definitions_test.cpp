// Definitions checked when made, as a server checks them: a column's
// DEFAULT against its type, a name against the server's length, a trigger's
// or routine's body against the server's forms; what is taken can be used.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "statements_fixture.h"

namespace {

using testing_odbc::AnswerOf;
using testing_odbc::RunFailure;
using testing_statements::Rows;
using testing_statements::Statements;

const char kMisfitDefault[] = "[Symfoware Stand-in] JYP9122E 列のデフォルト値が列のデータ型に合いません。列のデータ型の値を指定してください: ";

const char kNoDefaultForm[] =
    "[Symfoware Stand-in] JYP9127E デフォルト値にはリテラル、NULL、CURRENT_DATE、CURRENT_TIME、CURRENT_TIMESTAMP、USER、"
    "CURRENT_USERまたは順序のNEXTVALを指定してください: ";
// What the datetime value functions fill, as the columns keep them.
const char kDatePattern[] = "[0-9]{4}-[0-9]{2}-[0-9]{2}";
const char kTimePattern[] = "[0-9]{2}:[0-9]{2}:[0-9]{2}";
const char kTimestampPattern[] = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";

// A DEFAULT its column's type does not take is refused where it is
// defined, by the server's assignment rules, naming the column, its type
// and the default as written; one of no form a default has is refused
// naming it; one it takes fills every row that leaves the column out with
// a value of the column's type.
TEST_F(Statements, ADefaultIsCheckedAgainstItsColumnsTypeWhenDefined) {
  ASSERT_EQ(RunFailure(*session_, "CREATE SEQUENCE SALES.SQ"), "");
  struct Case {
    const char* column;  // as declared
    const char* refused;  // what the refusal names after the column, nullptr where taken
    const char* filled;   // the value a row leaving the column out gets, as a pattern
    const char* form = kMisfitDefault;  // the refusal
  } cases[] = {
      {"C SMALLINT DEFAULT 'false'", "C SMALLINT DEFAULT 'false'", nullptr},
      {"C INTEGER DEFAULT 'abc'", "C INTEGER DEFAULT 'abc'", nullptr},
      {"C DATE DEFAULT 'tomorrow'", "C DATE DEFAULT 'tomorrow'", nullptr},
      {"C DATE DEFAULT DATE '2024-02-30'", "C DATE DEFAULT DATE '2024-02-30'", nullptr},
      {"C CHAR(2) DEFAULT 'abc'", "C CHAR(2) DEFAULT 'abc'", nullptr},
      {"C SMALLINT DEFAULT 40000", "C SMALLINT DEFAULT 40000", nullptr},
      {"C DECIMAL(3, 1) DEFAULT (-123.5)", "C DECIMAL(3, 1) DEFAULT (-123.5)", nullptr},
      {"C TIME DEFAULT 10", "C TIME DEFAULT 10", nullptr},
      {"C SMALLINT DEFAULT -7", nullptr, "-7"},
      {"C INTEGER DEFAULT '12'", nullptr, "12"},
      {"C DECIMAL(5, 2) DEFAULT 12.345", nullptr, "12\\.35"},
      {"C DATE DEFAULT DATE '2024-02-29'", nullptr, "2024-02-29"},
      {"C TIMESTAMP DEFAULT TIMESTAMP '2024-02-29 10:11:12'", nullptr, "2024-02-29 10:11:12"},
      {"C CHAR(3) DEFAULT 'ab' NOT NULL", nullptr, "ab"},
      {"C NCHAR(2) DEFAULT N'日本'", nullptr, "日本"},
      {"C INTEGER DEFAULT NULL", nullptr, ""},
      // A datetime literal of other fields than its column's.
      {"C DATE DEFAULT TIMESTAMP '2024-01-01 10:00:00'", "C DATE DEFAULT TIMESTAMP '2024-01-01 10:00:00'", nullptr},
      {"C TIMESTAMP DEFAULT DATE '2024-01-01'", "C TIMESTAMP DEFAULT DATE '2024-01-01'", nullptr},
      {"C TIME DEFAULT TIMESTAMP '2024-01-01 10:00:00'", "C TIME DEFAULT TIMESTAMP '2024-01-01 10:00:00'", nullptr},
      {"C CHAR(10) DEFAULT DATE '2024-01-01'", "C CHAR(10) DEFAULT DATE '2024-01-01'", nullptr},
      {"C TIME DEFAULT TIME '10:00:00'", nullptr, "10:00:00"},
      // Interval literals: of their column's class, within its precision.
      {"C DATE DEFAULT INTERVAL '1' DAY", "C DATE DEFAULT INTERVAL '1' DAY", nullptr},
      {"C CHAR(20) DEFAULT INTERVAL '1' DAY", "C CHAR(20) DEFAULT INTERVAL '1' DAY", nullptr},
      {"C INTERVAL DAY DEFAULT INTERVAL '1' YEAR", "C INTERVAL DAY DEFAULT INTERVAL '1' YEAR", nullptr},
      {"C INTERVAL YEAR TO MONTH DEFAULT INTERVAL '3' DAY", "C INTERVAL YEAR TO MONTH DEFAULT INTERVAL '3' DAY", nullptr},
      {"C INTERVAL DAY(2) DEFAULT INTERVAL '100' DAY(3)", "C INTERVAL DAY(2) DEFAULT INTERVAL '100' DAY(3)", nullptr},
      {"C INTERVAL DAY(3) DEFAULT INTERVAL '100' DAY(3)", nullptr, "100 00:00:00"},
      {"C INTERVAL DAY TO SECOND DEFAULT INTERVAL -'1 02:03' DAY TO MINUTE", nullptr, "-1 02:03:00"},
      {"C INTERVAL YEAR TO MONTH DEFAULT (INTERVAL '1-2' YEAR TO MONTH)", nullptr, "1-02"},
      // Datetime value functions: of their column's fields.
      {"C INTEGER DEFAULT CURRENT_DATE", "C INTEGER DEFAULT CURRENT_DATE", nullptr},
      {"C DATE DEFAULT CURRENT_TIMESTAMP", "C DATE DEFAULT CURRENT_TIMESTAMP", nullptr},
      {"C TIMESTAMP DEFAULT CURRENT_DATE", "C TIMESTAMP DEFAULT CURRENT_DATE", nullptr},
      {"C CHAR(30) DEFAULT CURRENT_TIME", "C CHAR(30) DEFAULT CURRENT_TIME", nullptr},
      {"C DATE DEFAULT CURRENT_DATE", nullptr, kDatePattern},
      {"C TIME DEFAULT CURRENT_TIME", nullptr, kTimePattern},
      {"C TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL", nullptr, kTimestampPattern},
      {"C TIME DEFAULT current_time", nullptr, kTimePattern},
      {"C TIME DEFAULT current_date", "C TIME DEFAULT current_date", nullptr},
      // The user's name: a character column with room for any user's.
      {"C CHAR(35) DEFAULT USER", "C CHAR(35) DEFAULT USER", nullptr},
      {"C VARCHAR(10) DEFAULT CURRENT_USER", "C VARCHAR(10) DEFAULT CURRENT_USER", nullptr},
      {"C INTEGER DEFAULT USER", "C INTEGER DEFAULT USER", nullptr},
      {"C CHAR(36) DEFAULT USER", nullptr, "ADMIN"},
      {"C VARCHAR(40) DEFAULT CURRENT_USER", nullptr, "ADMIN"},
      // A sequence's number: a number column.
      {"C CHAR(10) DEFAULT SALES.SQ.NEXTVAL", "C CHAR(10) DEFAULT SALES.SQ.NEXTVAL", nullptr},
      {"C DATE DEFAULT SALES.SQ.NEXTVAL", "C DATE DEFAULT SALES.SQ.NEXTVAL", nullptr},
      {"C DECIMAL(9, 2) DEFAULT SALES.SQ.NEXTVAL", nullptr, "[0-9]+(\\.0+)?"},
      {"C DECIMAL(30, 2) DEFAULT SALES.SQ.NEXTVAL", nullptr, "[0-9]+(\\.0+)?"},
      {"C DOUBLE PRECISION DEFAULT SALES.SQ.NEXTVAL", nullptr, "[0-9]+(\\.0+)?"},
      {"C NVARCHAR(10) DEFAULT SALES.SQ.NEXTVAL", "C NVARCHAR(10) DEFAULT SALES.SQ.NEXTVAL", nullptr},
      {"C INTERVAL DAY DEFAULT SALES.SQ.NEXTVAL", "C INTERVAL DAY DEFAULT SALES.SQ.NEXTVAL", nullptr},
      // No form of a default.
      {"C INTEGER DEFAULT (1 + 2)", "DEFAULT (1 + 2)", nullptr, kNoDefaultForm},
      {"C INTEGER DEFAULT 1 + 2 NOT NULL", "DEFAULT 1 + 2", nullptr, kNoDefaultForm},
      {"C INTEGER DEFAULT ABS(-1)", "DEFAULT ABS(-1)", nullptr, kNoDefaultForm},
      {"C DATE DEFAULT CURRENT_DATE + 1", "DEFAULT CURRENT_DATE + 1", nullptr, kNoDefaultForm},
      {"C CHAR(40) DEFAULT SESSION_USER", "DEFAULT SESSION_USER", nullptr, kNoDefaultForm},
      {"C INTEGER DEFAULT SQ.NEXTVAL", "DEFAULT SQ.NEXTVAL", nullptr, kNoDefaultForm},
  };
  int made = 0, taken = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    for (const bool added : {false, true}) {
      const std::string table = "SALES.D" + std::to_string(++made);
      const std::string refusal = c.refused ? c.form + std::string(c.refused) : std::string();
      if (added) {
        ASSERT_EQ(RunFailure(*session_, "CREATE TABLE " + table + " (K INTEGER)"), "");
        EXPECT_EQ(RunFailure(*session_, "ALTER TABLE " + table + " ADD " + c.column), refusal);
      } else {
        EXPECT_EQ(RunFailure(*session_, "CREATE TABLE " + table + " (K INTEGER, " + c.column + ")"), refusal);
      }
      if (c.refused) continue;
      ++taken;
      EXPECT_EQ(RunFailure(*session_, "INSERT INTO " + table + " (K) VALUES (1)"), "");
      const Rows rows = AnswerOf(*session_, "SELECT C FROM " + table).rows;
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_TRUE(std::regex_match(rows[0][0], std::regex(c.filled))) << rows[0][0];
    }
  }
  // Nothing refused was made.
  EXPECT_EQ(AnswerOf(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_COLUMN WHERE COLUMN_NAME = 'C'").rows,
            (Rows{{std::to_string(taken)}}));
  // The catalogue keeps a user's name and a sequence's number as written.
  EXPECT_EQ(AnswerOf(*session_, "SELECT DISTINCT DEFAULT_VALUE FROM RDBII_SYSTEM.RDBII_COLUMN WHERE COLUMN_NAME = 'C' "
                                "AND DATA_TYPE IN ('CH', 'CV', 'DE') ORDER BY 1")
                .rows,
            (Rows{{"'ab'"}, {"12.345"}, {"CURRENT_USER"}, {"SALES.SQ.NEXTVAL"}, {"USER"}}));
}

// A column's type is catalogued with its code, length, precision and
// scale however the declaration is spelt (case, blanks inside its
// parentheses, words of a type spelt out); a UNIQUE written in any case
// makes a key, a column merely named so makes none.
TEST_F(Statements, ADeclaredTypeIsCataloguedHoweverItIsSpelt) {
  ASSERT_EQ(RunFailure(*session_,
                       "CREATE TABLE SALES.TYPED (A char ( 10 ), B decimal( 9 ,2 ), C numeric, D double precision, "
                       "E national character varying (5), F float(20), G char, H smallint, I dec(5), "
                       "\"UNIQUE\" integer, U char(3) unique)"),
            "");
  EXPECT_EQ(AnswerOf(*session_,
                     "SELECT C.COLUMN_NAME, C.DATA_TYPE, C.CHAR_MAX_LENGTH, C.NUMERIC_PRECISION, C.NUMERIC_SCALE FROM "
                     "RDBII_SYSTEM.RDBII_COLUMN C JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = C.TABLE_CODE "
                     "WHERE T.TABLE_NAME = 'TYPED' ORDER BY C.ORDINAL_POSITION")
                .rows,
            (Rows{{"A", "CH", "10", "", ""},
                  {"B", "DE", "", "9", "2"},
                  {"C", "NU", "", "18", "0"},
                  {"D", "DP", "", "", ""},
                  {"E", "NV", "5", "", ""},
                  {"F", "FL", "", "20", ""},
                  {"G", "CH", "1", "", ""},
                  {"H", "SI", "", "", ""},
                  {"I", "DE", "", "5", "0"},
                  {"UNIQUE", "IN", "", "", ""},
                  {"U", "CH", "3", "", ""}}));
  EXPECT_EQ(AnswerOf(*session_,
                     "SELECT K.CONSTRAINT_TYPE, C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_CONSTRAINT K JOIN "
                     "RDBII_SYSTEM.RDBII_COLUMN_USAGE U ON U.OBJECT_CODE = K.CONSTRAINT_CODE JOIN "
                     "RDBII_SYSTEM.RDBII_COLUMN C ON C.COLUMN_CODE = U.COLUMN_CODE JOIN RDBII_SYSTEM.RDBII_TABLE T "
                     "ON T.TABLE_CODE = K.TABLE_CODE WHERE T.TABLE_NAME = 'TYPED'")
                .rows,
            (Rows{{"UK", "U"}}));
}

// A column's DEFAULT of every form is catalogued as written (unquoted
// words in upper case, the parentheses around it aside), whatever SQLite
// keeps for it, on a table made by SQLite, on one whose clauses the
// catalogue keeps and on a column ALTER TABLE adds; and a row leaving the
// column out gets the default's value.
TEST_F(Statements, ADefaultIsCataloguedAsWrittenAndFillsItsValue) {
  ASSERT_EQ(RunFailure(*session_, "CREATE SEQUENCE SALES.SQ"), "");
  struct Case {
    const char* column;  // as declared
    const char* catalogued;
    const char* filled;  // the value a row leaving the column out gets, as a pattern
  } cases[] = {
      {"C DATE DEFAULT DATE '2024-02-29'", "DATE '2024-02-29'", "2024-02-29"},
      {"C TIMESTAMP DEFAULT timestamp '2024-02-29 10:11:12'", "TIMESTAMP '2024-02-29 10:11:12'",
       "2024-02-29 10:11:12"},
      {"C TIME DEFAULT TIME '10:00:00'", "TIME '10:00:00'", "10:00:00"},
      {"C INTERVAL DAY(3) DEFAULT INTERVAL '100' DAY(3)", "INTERVAL '100' DAY(3)", "100 00:00:00"},
      {"C INTERVAL YEAR TO MONTH DEFAULT (INTERVAL '1-2' YEAR TO MONTH)", "INTERVAL '1-2' YEAR TO MONTH", "1-02"},
      {"C INTERVAL DAY TO SECOND DEFAULT INTERVAL -'1 02:03' DAY TO MINUTE", "INTERVAL -'1 02:03' DAY TO MINUTE",
       "-1 02:03:00"},
      {"C DATE DEFAULT current_date", "CURRENT_DATE", kDatePattern},
      {"C TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL", "CURRENT_TIMESTAMP", kTimestampPattern},
      {"C DECIMAL(9, 2) DEFAULT sales.sq.nextval", "SALES.SQ.NEXTVAL", "[0-9]+(\\.0+)?"},
      {"C SMALLINT DEFAULT -7", "-7", "-7"},
      {"C DECIMAL(5, 2) DEFAULT (12.345)", "12.345", "12\\.35"},
      {"C NCHAR(2) DEFAULT N'日本'", "N'日本'", "日本"},
      {"C CHAR(36) DEFAULT user", "USER", "ADMIN"},
      {"C CHAR(3) DEFAULT 'ab' NOT NULL", "'ab'", "ab"},
      {"C INTEGER DEFAULT NULL", "NULL", ""},
      {"C INTEGER", "NULL", ""},
  };
  enum class Made { BySqlite, WithClauses, Added };
  int made = 0;
  for (const Case& c : cases) {
    for (const Made how : {Made::BySqlite, Made::WithClauses, Made::Added}) {
      const std::string table = "D" + std::to_string(++made);
      SCOPED_TRACE(table + ": " + c.column);
      if (how == Made::Added) {
        ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES." + table + " (K INTEGER)"), "");
        ASSERT_EQ(RunFailure(*session_, "ALTER TABLE SALES." + table + " ADD " + c.column), "");
      } else {
        ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES." + table + " (K INTEGER, " + c.column +
                                            (how == Made::WithClauses ? ", CHECK (K > 0))" : ")")),
                  "");
      }
      EXPECT_EQ(AnswerOf(*session_, "SELECT C.DEFAULT_VALUE FROM RDBII_SYSTEM.RDBII_COLUMN C JOIN "
                                    "RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = C.TABLE_CODE WHERE C.COLUMN_NAME = "
                                    "'C' AND T.TABLE_NAME = '" + table + "'")
                    .rows,
                (Rows{{c.catalogued}}));
      EXPECT_EQ(RunFailure(*session_, "INSERT INTO SALES." + table + " (K) VALUES (1)"), "");
      const Rows rows = AnswerOf(*session_, "SELECT C FROM SALES." + table).rows;
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_TRUE(std::regex_match(rows[0][0], std::regex(c.filled))) << rows[0][0];
    }
  }
}

const char kVaryingDefaultAdd[] =
    "[Symfoware Stand-in] JYP9128E 行のある表に追加する列のデフォルト値には、リテラルまたはNULLを指定してください。"
    "CURRENT_DATE、CURRENT_TIME、CURRENT_TIMESTAMP、USER、CURRENT_USER、順序のNEXTVALは、行のない表に追加するか、"
    "列の追加後にUPDATE文で設定してください: ";

// A column added to a table with rows gives them its default; one the
// stand-in cannot give rows already there is refused naming the column and
// what to do instead, and the table stays as it was. On a table without
// rows the same column is added.
TEST_F(Statements, AColumnAddedToRowsTakesAValueItCanGiveThem) {
  ASSERT_EQ(RunFailure(*session_, "CREATE SEQUENCE SALES.SQ"), "");
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.R (K INTEGER)"), "");
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.E (K INTEGER)"), "");
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.R VALUES (1)"), "");
  const char* const columns[] = {"A DATE DEFAULT CURRENT_DATE", "B CHAR(40) DEFAULT USER",
                                 "C INTEGER DEFAULT SALES.SQ.NEXTVAL"};
  for (const char* column : columns) {
    SCOPED_TRACE(column);
    EXPECT_EQ(RunFailure(*session_, std::string("ALTER TABLE SALES.R ADD ") + column),
              kVaryingDefaultAdd + std::string("R.") + std::string(column, 1));
    EXPECT_EQ(RunFailure(*session_, std::string("ALTER TABLE SALES.E ADD ") + column), "");
  }
  EXPECT_EQ(AnswerOf(*session_, "SELECT * FROM SALES.R").rows, (Rows{{"1"}}));
  ASSERT_EQ(RunFailure(*session_, "ALTER TABLE SALES.R ADD D INTEGER DEFAULT 5"), "");
  EXPECT_EQ(AnswerOf(*session_, "SELECT * FROM SALES.R").rows, (Rows{{"1", "5"}}));
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.E (K) VALUES (1)"), "");
  EXPECT_EQ(AnswerOf(*session_, "SELECT B, C FROM SALES.E").rows, (Rows{{"ADMIN", "1"}}));
}

}  // namespace

namespace {

const char kLongName[] = "[Symfoware Stand-in] JYP9123E 名前が長すぎます。36バイト以内の名前を指定してください: ";

// A name past the server's 36 bytes (a wide character two) is refused
// where the object or column is made; one of 36 is made and then written,
// locked and dropped by its name.
TEST_F(Statements, ANameLongerThanTheServersIsRefusedWhereMade) {
  const std::string longest(36, 'N'), over(37, 'N');
  std::string wide, wider;
  for (int i = 0; i < 18; ++i) wide += "名";
  wider = wide + "前";
  struct Case {
    std::string statement;
    std::string refused;  // the name the refusal names, "" where made
  } cases[] = {
      {"CREATE TABLE SALES." + over + " (A INTEGER)", over},
      {"CREATE TABLE SALES.\"" + wider + "\" (A INTEGER)", wider},
      {"CREATE TABLE SALES.T (" + over + " INTEGER)", over},
      {"CREATE TABLE " + over + ".T (A INTEGER)", over},
      {"CREATE SEQUENCE SALES." + over, over},
      {"CREATE SCHEMA " + over, over},
      {"CREATE TABLE SALES." + longest + " (" + longest + " INTEGER)", ""},
      {"CREATE TABLE SALES." + wide + " (A INTEGER)", ""},
      {"ALTER TABLE SALES." + longest + " ADD " + over + " INTEGER", over},
      {"CREATE VIEW SALES." + over + " AS SELECT * FROM SALES." + longest, over},
      {"CREATE INDEX SALES." + longest + "." + over + " KEY (" + longest + ")", over},
      {"CREATE INDEX SALES." + longest + ".X KEY (" + longest + ")", ""},
      {"CREATE SEQUENCE SALES." + longest, ""},
      {"INSERT INTO SALES." + longest + " VALUES (SALES." + longest + ".NEXTVAL)", ""},
      {"LOCK TABLE SALES." + longest + " IN EXCLUSIVE MODE", ""},
      {"DROP TABLE SALES." + longest, ""},
      {"DROP TABLE SALES." + wide, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(RunFailure(*session_, c.statement), c.refused.empty() ? "" : kLongName + c.refused);
  }
  EXPECT_EQ(AnswerOf(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'SALES'").rows,
            (Rows{{"0"}}));
}

// A view's query is catalogued as written, whatever form the stand-in
// rewrites for SQLite to run, and the view answers as its query does.
TEST_F(Statements, AViewsQueryIsCataloguedAsWrittenAndAnswers) {
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.T (D DATE, TS TIMESTAMP, TM TIME, C CHAR(6), N INTEGER)"), "");
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.T VALUES (DATE '2024-02-01', TIMESTAMP '2023-12-31 09:00:00', "
                                  "TIME '08:30:00', '  ab  ', 5)"),
            "");
  struct Case {
    const char* query;  // as written
    Rows rows;          // of SELECT * from the view
  } cases[] = {
      {"SELECT D FROM SALES.T WHERE D > DATE '2024-01-01' AND TS < TIMESTAMP '2024-01-01 10:00:00'",
       {{"2024-02-01"}}},
      {"SELECT N FROM SALES.T WHERE TM < TIME '09:00:00'", {{"5"}}},
      {"SELECT N FROM SALES.T WHERE D - INTERVAL '1' DAY > DATE '2024-01-30'", {{"5"}}},
      {"SELECT SUBSTRING(C FROM 3 FOR 2), TRIM(BOTH ' ' FROM C), EXTRACT(YEAR FROM D) FROM SALES.T",
       {{"ab", "ab", "2024"}}},
      {"SELECT POSITION('b' IN C), CHARACTER_LENGTH(TRIM(LEADING FROM C)) FROM SALES.T", {{"4", "4"}}},
      {"SELECT CAST(N AS VARCHAR(3)) FROM SALES.T", {{"5"}}},
      // Quoted names, literals and comments stay as written.
      {"SELECT N AS \"low n\" /* a comment */ FROM SALES.T WHERE C <> 'x y'", {{"5"}}},
      {"SELECT N FROM SALES.T WHERE N > ALL (SELECT N - 1 FROM SALES.T) AND N = ANY (SELECT N FROM SALES.T)",
       {{"5"}}},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const std::string view = "V" + std::to_string(++made);
    ASSERT_EQ(RunFailure(*session_, "CREATE VIEW SALES." + view + " AS " + c.query), "");
    EXPECT_EQ(AnswerOf(*session_, "SELECT D.DESC_VALUE FROM RDBII_SYSTEM.RDBII_DESCRIPTION D JOIN "
                                  "RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = D.OBJECT_CODE WHERE D.DESC_TYPE = 'V' "
                                  "AND T.TABLE_NAME = '" + view + "'")
                  .rows,
              (Rows{{c.query}}));
    EXPECT_EQ(AnswerOf(*session_, "SELECT * FROM SALES." + view).rows, c.rows);
  }
}

// A CREATE VIEW prepared, then run after other statements were: the
// catalogue keeps its query as written, as when it runs at once.
TEST_F(Statements, APreparedViewRunLaterIsCataloguedAsWritten) {
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.T (C CHAR(6), D DATE)"), "");
  const std::string query = "SELECT SUBSTRING(C FROM 1 FOR 2) AS F FROM SALES.T WHERE D > DATE '2024-01-01'";
  const std::string create = "CREATE VIEW SALES.V AS " + query;
  const std::string prepared = session_->Rewrite(create);
  session_->StatementDone();
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.T VALUES ('abc', DATE '2024-02-01')"), "");
  std::vector<QVariant> none;
  ASSERT_FALSE(session_->InterceptWritten(create, none));
  ASSERT_TRUE(session_->Intercept(prepared));
  session_->StatementDone();
  EXPECT_EQ(AnswerOf(*session_, "SELECT D.DESC_VALUE FROM RDBII_SYSTEM.RDBII_DESCRIPTION D JOIN "
                                "RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = D.OBJECT_CODE WHERE D.DESC_TYPE = 'V' "
                                "AND T.TABLE_NAME = 'V'")
                .rows,
            (Rows{{query}}));
  EXPECT_EQ(AnswerOf(*session_, "SELECT F FROM SALES.V").rows, (Rows{{"ab"}}));
}

const char kNoTriggeredStatement[] =
    "[Symfoware Stand-in] JYP9124E トリガの動作にはINSERT、UPDATE、DELETE、CALL、SET、SIGNAL文またはBEGIN ... END"
    "の複合文を指定してください: ";

// A trigger runs one of the server's statements or a compound statement;
// another server's EXECUTE PROCEDURE is refused naming its word. A CASE,
// expression or statement, inside a compound body is taken, and what is
// taken is catalogued and dropped again.
TEST_F(Statements, TriggerAndProcedureBodiesAreCheckedAgainstTheServersForms) {
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.T (A INTEGER, B INTEGER)"), "");
  const std::string head = "CREATE TRIGGER SALES.TG AFTER INSERT ON SALES.T REFERENCING NEW AS N FOR EACH ROW ";
  const std::string syntax = "[Symfoware Stand-in] JYP9010E 構文に誤りがあります: ";
  struct Case {
    std::string body;  // of a trigger, or a whole CREATE PROCEDURE
    std::string refusal;
  } cases[] = {
      {head + "EXECUTE PROCEDURE F()", kNoTriggeredStatement + std::string("EXECUTE")},
      {head + "SELECT 1", kNoTriggeredStatement + std::string("SELECT")},
      {head + "BEGIN UPDATE SALES.T SET B = CASE WHEN N.A > 0 THEN 1 ELSE 0 END; END", ""},
      {head + "BEGIN ATOMIC UPDATE SALES.T SET B = CASE N.A WHEN 1 THEN (CASE WHEN N.B IS NULL THEN 0 END) END; "
              "DELETE FROM SALES.T WHERE A = 0; END",
       ""},
      {head + "UPDATE SALES.T SET B = CASE WHEN N.A > 0 THEN 1 END", ""},
      {head + "BEGIN CASE WHEN N.A > 0 THEN UPDATE SALES.T SET B = 1; ELSE BEGIN DELETE FROM SALES.T; END; END CASE; "
              "END",
       ""},
      {head + "BEGIN UPDATE SALES.T SET B = 1 END", syntax + "END"},
      {head + "BEGIN UPDATE SALES.T SET B = CASE WHEN N.A > 0 THEN 1 ELSE 0; END", syntax + "(文の終わり)"},
      {"CREATE PROCEDURE SALES.P (IN X INTEGER) BEGIN UPDATE SALES.T SET B = CASE WHEN X > 0 THEN X ELSE 0 END; "
       "IF X > 1 THEN DELETE FROM SALES.T; END IF; END",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(RunFailure(*session_, c.body), c.refusal);
    if (!c.refusal.empty()) continue;
    const bool procedure = c.body.starts_with("CREATE PROCEDURE");
    EXPECT_EQ(AnswerOf(*session_, procedure ? "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_PROC"
                                            : "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TRIGGER")
                  .rows,
              (Rows{{"1"}}));
    EXPECT_EQ(RunFailure(*session_, procedure ? "DROP PROCEDURE SALES.P" : "DROP TRIGGER SALES.TG"), "");
  }
}

}  // namespace

