// Definitions checked when made, as a server checks them: a column's
// DEFAULT against its type, a name against the server's length, a trigger's
// or routine's body against the server's forms; what is taken can be used.
#include <gtest/gtest.h>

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

// A DEFAULT its column's type does not take is refused where it is
// defined, naming the column, its type and the default as written; one it
// takes fills every row that leaves the column out.
TEST_F(Statements, ADefaultIsCheckedAgainstItsColumnsTypeWhenDefined) {
  struct Case {
    const char* column;  // as declared
    const char* refused;  // what the refusal names after the column, nullptr where taken
    const char* filled;   // the value a row leaving the column out gets
  } cases[] = {
      {"C SMALLINT DEFAULT 'false'", "C SMALLINT DEFAULT 'false'", nullptr},
      {"C INTEGER DEFAULT 'abc'", "C INTEGER DEFAULT 'abc'", nullptr},
      {"C DATE DEFAULT 'tomorrow'", "C DATE DEFAULT 'tomorrow'", nullptr},
      // Named as read: a typed literal's type word is the column's.
      {"C DATE DEFAULT DATE '2024-02-30'", "C DATE DEFAULT '2024-02-30'", nullptr},
      {"C CHAR(2) DEFAULT 'abc'", "C CHAR(2) DEFAULT 'abc'", nullptr},
      {"C SMALLINT DEFAULT 40000", "C SMALLINT DEFAULT 40000", nullptr},
      {"C DECIMAL(3, 1) DEFAULT (-123.5)", "C DECIMAL(3, 1) DEFAULT (-123.5)", nullptr},
      {"C TIME DEFAULT 10", "C TIME DEFAULT 10", nullptr},
      {"C SMALLINT DEFAULT -7", nullptr, "-7"},
      {"C INTEGER DEFAULT '12'", nullptr, "12"},
      {"C DECIMAL(5, 2) DEFAULT 12.345", nullptr, "12.35"},
      {"C DATE DEFAULT DATE '2024-02-29'", nullptr, "2024-02-29"},
      {"C TIMESTAMP DEFAULT TIMESTAMP '2024-02-29 10:11:12'", nullptr, "2024-02-29 10:11:12"},
      {"C CHAR(3) DEFAULT 'ab' NOT NULL", nullptr, "ab"},
      {"C NCHAR(2) DEFAULT N'日本'", nullptr, "日本"},
      {"C INTEGER DEFAULT NULL", nullptr, ""},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    for (const bool added : {false, true}) {
      const std::string table = "SALES.D" + std::to_string(++made);
      const std::string refusal = c.refused ? kMisfitDefault + std::string(c.refused) : std::string();
      if (added) {
        ASSERT_EQ(RunFailure(*session_, "CREATE TABLE " + table + " (K INTEGER)"), "");
        EXPECT_EQ(RunFailure(*session_, "ALTER TABLE " + table + " ADD " + c.column), refusal);
      } else {
        EXPECT_EQ(RunFailure(*session_, "CREATE TABLE " + table + " (K INTEGER, " + c.column + ")"), refusal);
      }
      if (c.refused) continue;
      EXPECT_EQ(RunFailure(*session_, "INSERT INTO " + table + " (K) VALUES (1)"), "");
      EXPECT_EQ(AnswerOf(*session_, "SELECT C FROM " + table).rows, (Rows{{c.filled}}));
    }
  }
  // Nothing refused was made.
  EXPECT_EQ(AnswerOf(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_COLUMN WHERE COLUMN_NAME = 'C'").rows,
            (Rows{{"16"}}));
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
