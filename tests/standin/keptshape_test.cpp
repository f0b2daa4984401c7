// A statement of a shape seen before is answered as when decided in full:
// its own values, their checks and refusals, the rows it keeps, whichever
// statement ran on the shape before it.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "odbc_fixture.h"
#include "statements_fixture.h"
#include "standin/symfoware/session/keptruns.h"
#include "standin/symfoware/session/standin.h"

namespace {

using testing_odbc::AnswerOf;
using testing_odbc::DirectQuery;
using testing_odbc::RunFailure;
using testing_odbc::RunUnboundFailure;
using testing_odbc::TAnswer;
using testing_odbc::TRunBy;
using testing_statements::Rows;
using testing_statements::Statements;

// A statement, whether a kept shape serves it, the start of its refusal's
// message ("" when it runs), and the session it runs in where not the
// cases' own.
struct TServedCase {
  const char* sql;
  bool served;
  const char* refusal;
  platform::SqlSession* by = nullptr;
};

// Runs each case unbound and checks it; `after`, when given, checks more
// of each once it ran.
void RunServedCases(platform::SqlSession& session, const std::vector<TServedCase>& cases,
                    const std::function<void(const TServedCase&)>& after = {}) {
  for (const TServedCase& c : cases) {
    SCOPED_TRACE(c.sql);
    const symfoware::TKeptRunCounts before = symfoware::KeptRunCounts();
    const TAnswer answer = AnswerOf(c.by ? *c.by : session, c.sql, TRunBy::Unbound);
    EXPECT_EQ(symfoware::KeptRunCounts().kept, before.kept + (c.served ? 1 : 0)) << "served by a kept shape";
    EXPECT_EQ(answer.error.substr(0, std::string_view(c.refusal).size()), c.refusal) << answer.error;
    EXPECT_EQ(answer.error.empty(), std::string_view(c.refusal).empty()) << answer.error;
    if (after) after(c);
  }
}

// A statement of a shape seen before, with other values, is answered as
// if it came first: its values' refusals, its comments, its rows, and the
// privileges another session's commit changed in between.
TEST_F(Statements, AStatementOfAShapeSeenBeforeIsAnsweredByItsOwnValues) {
  for (const char* sql : {"CREATE TABLE SALES.W (K INTEGER NOT NULL PRIMARY KEY, N VARCHAR(4), Q SMALLINT)",
                          "CREATE TABLE SALES.R (K INTEGER NOT NULL PRIMARY KEY)",
                          "CREATE USER READER WITH DBMS PASSWORD 'pw' FOR USER",
                          "GRANT SELECT ON TABLE SALES.W TO READER", "COMMIT"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  auto reader = symfoware::OpenStandinSession("ORVTEST", "READER", "pw");
  struct TCase {
    const char* sql;
    bool byReader;
    const char* refusal;  // the start of its message; "" when it runs
    Rows rows;
  };
  const TCase cases[] = {
      {"INSERT INTO SALES.W VALUES (1, 'ab', 1)", false, "", {}},
      {"INSERT INTO SALES.W VALUES (2, 'abcdef', 2)", false, "[Symfoware Stand-in] JYP5013E", {}},
      {"INSERT INTO SALES.W VALUES (3, 'x', 99999)", false, "[Symfoware Stand-in] JYP5016E", {}},
      {"-- a comment\nINSERT INTO SALES.W VALUES (4, 'cd', 4)", false, "", {}},
      {"/* another */ INSERT INTO SALES.W VALUES (5, 'toolong', 5)", false, "[Symfoware Stand-in] JYP5013E", {}},
      {"INSERT INTO SALES.W VALUES (1, 'ef', 6)", false, "[Symfoware Stand-in] JYP", {}},
      {"INSERT INTO SALES.W VALUES (6, 'it''s', -7)", false, "", {}},
      // A key that is SQLite's row number takes an integer as written, and
      // fits or refuses a string.
      {"INSERT INTO SALES.R VALUES (1)", false, "", {}},
      {"INSERT INTO SALES.R VALUES ('2')", false, "", {}},
      {"INSERT INTO SALES.R VALUES ('x')", false, "[Symfoware Stand-in] JYP5017E", {}},
      {"INSERT INTO SALES.R VALUES ('3.5')", false, "", {}},
      {"COMMIT", false, "", {}},
      {"SELECT N, Q FROM SALES.W WHERE K = 1", false, "", {{"ab", "1"}}},
      {"SELECT N, Q FROM SALES.W WHERE K = 6", false, "", {{"it's", "-7"}}},
      {"SELECT N, Q FROM SALES.W WHERE K = 2", false, "", {}},
      {"SELECT K FROM SALES.R WHERE K > 0", false, "", {{"1"}, {"2"}, {"4"}}},
      {"SELECT K FROM SALES.W WHERE N = 'cd'", true, "", {{"4"}}},
      {"REVOKE SELECT ON TABLE SALES.W FROM READER", false, "", {}},
      {"COMMIT", false, "", {}},
      {"SELECT K FROM SALES.W WHERE N = 'ab'", true, "[Symfoware Stand-in] JYP3511E", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sql);
    const TAnswer answer = AnswerOf(c.byReader ? *reader : *session_, c.sql);
    EXPECT_EQ(answer.error.substr(0, std::string_view(c.refusal).size()), c.refusal) << answer.error;
    EXPECT_EQ(answer.error.empty(), std::string_view(c.refusal).empty()) << answer.error;
    EXPECT_EQ(answer.rows, c.rows);
  }
}

}  // namespace

namespace {

// Statements of one shape laid out otherwise (other blanks, tabs, line
// breaks between the same words) are one shape: from the second on they
// run on its kept decision and statement, each with its own values and
// refusal, and the journal keeps each as written.
TEST_F(Statements, AStatementLaidOutOtherwiseRunsOnTheKeptShapeWithItsOwnValues) {
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.L (K INTEGER NOT NULL PRIMARY KEY, N VARCHAR(4))"), "");
  RunServedCases(*session_,
                 {
                     {"INSERT INTO SALES.L (K, N) VALUES (1, 'a')", false, ""},
                     {"INSERT  INTO SALES.L\n(K,\tN) VALUES (2,   'b')", true, ""},
                     {"INSERT\tINTO SALES.L  (K,  N)\r\nVALUES (3, 'c')", true, ""},
                     {"INSERT INTO   SALES.L (K, N)   VALUES (4, 'toolong')", true, "[Symfoware Stand-in] JYP5013E"},
                     {"INSERT INTO SALES.L (K, N) VALUES\n  (1, 'd')", true, "[Symfoware Stand-in] JYP"},
                     {"INSERT INTO SALES.L (K,N) VALUES (5,'e')", false, ""},  // words glued otherwise: another shape
                 },
                 [](const TServedCase& c) {
                   const std::vector<symfoware::TJournalEntry> journal = symfoware::StatementJournal();
                   ASSERT_FALSE(journal.empty());
                   EXPECT_EQ(journal.back().Statement, c.sql);
                 });
  EXPECT_EQ(DirectQuery(*session_, "SELECT K, N FROM SALES.L ORDER BY K"),
            (Rows{{"1", "a"}, {"2", "b"}, {"3", "c"}, {"5", "e"}}));
}

}  // namespace

namespace {

// An INSERT whose query writes a standard form is one shape: from the
// second on it runs on the kept decision, each with its own values and
// refusal; a query of the form still names its column as written.
TEST_F(Statements, AnInsertOfAQueryWritingAStandardFormRunsOnItsKeptShape) {
  for (const char* sql : {"CREATE TABLE SALES.ONE (K INTEGER)", "INSERT INTO SALES.ONE VALUES (1)",
                          "CREATE TABLE SALES.F (K INTEGER NOT NULL, N VARCHAR(4))"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  RunServedCases(*session_,
                 {
                     {"INSERT INTO SALES.F SELECT K, 'a' || SUBSTRING('wxyz' FROM 2 FOR 2) FROM SALES.ONE", false, ""},
                     {"INSERT INTO SALES.F SELECT K, 'b' || SUBSTRING('stuv' FROM 2 FOR 2) FROM SALES.ONE", true, ""},
                     {"INSERT INTO SALES.F SELECT K, 'long' || SUBSTRING('abcd' FROM 2 FOR 2) FROM SALES.ONE", true,
                      "[Symfoware Stand-in] JYP5013E"},
                 });
  EXPECT_EQ(DirectQuery(*session_, "SELECT K, N FROM SALES.F ORDER BY N"), (Rows{{"1", "axy"}, {"1", "btu"}}));
  const std::string query = "SELECT SUBSTRING(N FROM 2 FOR 2) FROM SALES.F WHERE N = 'axy'";
  QSqlQuery named(session_->Database());
  ASSERT_TRUE(named.exec(QString::fromStdString(session_->Rewrite(query))));
  EXPECT_EQ(named.record().fieldName(0).toStdString(), "SUBSTRING(N FROM 2 FOR 2)");
  ASSERT_TRUE(named.next());
  EXPECT_EQ(named.value(0).toString().toStdString(), "xy");
}

}  // namespace

namespace {

// Definitions and grants of one shape, each with other values or written
// in other case, are each decided as they stand, never served by a kept
// shape: a table made again narrower checks its rows as made last, also
// through its INSERT's kept shape, and a grant taken back holds at once.
TEST_F(Statements, DefinitionsAndGrantsOfOneShapeAreEachDecidedAsWritten) {
  ASSERT_EQ(RunFailure(*session_, "CREATE USER READER WITH DBMS PASSWORD 'pw' FOR USER"), "");
  auto reader = symfoware::OpenStandinSession("ORVTEST", "READER", "pw");
  RunServedCases(*session_, {
                                {"CREATE TABLE SALES.D (C CHAR(4))", false, ""},
                                {"CREATE TABLE SALES.D (C CHAR(2))", false, "[Symfoware Stand-in] JYP"},
                                {"INSERT INTO SALES.D VALUES ('abcd')", false, ""},
                                {"DROP TABLE SALES.D", false, ""},
                                {"create table SALES.D (C CHAR(2))", false, ""},
                                {"INSERT INTO SALES.D VALUES ('ab')", false, ""},
                                {"INSERT INTO SALES.D VALUES ('abcd')", true, "[Symfoware Stand-in] JYP5013E"},
                                {"GRANT SELECT ON TABLE SALES.D TO READER", false, ""},
                                {"COMMIT", false, ""},
                                {"SELECT C FROM SALES.D", false, "", reader.get()},
                                {"REVOKE SELECT ON TABLE SALES.D FROM READER", false, ""},
                                {"COMMIT", false, ""},
                                {"SELECT C FROM SALES.D", false, "[Symfoware Stand-in] JYP3511E", reader.get()},
                                {"grant select on table SALES.D to READER", false, ""},
                                {"COMMIT", false, ""},
                                {"SELECT C FROM SALES.D", false, "", reader.get()},
                            });
  EXPECT_EQ(DirectQuery(*session_, "SELECT C FROM SALES.D"), (Rows{{"ab"}}));
}

}  // namespace

namespace {

// A table wider than one call of its insert check has each value checked as
// its column declares in every call, the refusal naming the column, whether
// the row runs as written or through its kept shape's check.
TEST_F(Statements, EveryColumnOfATableWiderThanOneCallOfItsCheckIsChecked) {
  constexpr int kColumns = 230;
  constexpr int kNotNull = 150;
  std::string create = "CREATE TABLE SALES.WIDE (K INTEGER NOT NULL PRIMARY KEY";
  for (int c = 1; c < kColumns; ++c)
    create += ", C" + std::to_string(c) + " VARCHAR(2)" + (c == kNotNull ? " NOT NULL" : "");
  ASSERT_EQ(RunFailure(*session_, create + ")"), "");
  struct TCase {
    int key;
    int spoilt;           // the column given a value it refuses; 0: none
    bool null;            // NULL there, else a value too long
    const char* refusal;  // "": the row is taken
  };
  const TCase cases[] = {
      {1, 0, false, ""},
      {2, 1, false, "JYP5013E 列の長さを超える値は格納できません: WIDE.C1"},
      {3, 101, false, "JYP5013E 列の長さを超える値は格納できません: WIDE.C101"},
      {4, kColumns - 1, false, "JYP5013E 列の長さを超える値は格納できません: WIDE.C229"},
      {5, kNotNull, true, "JYP5012E NULL値は格納できません: WIDE.C150"},
      {6, 0, false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.spoilt);
    std::string columns = "K", values = std::to_string(c.key);
    for (int column = 1; column < kColumns; ++column) {
      columns += ", C" + std::to_string(column);
      values += column != c.spoilt ? ", 'v'" : c.null ? ", NULL" : ", 'xyz'";
    }
    const TAnswer answer =
        AnswerOf(*session_, "INSERT INTO SALES.WIDE (" + columns + ") VALUES (" + values + ")", TRunBy::Unbound);
    EXPECT_NE(answer.error.find(c.refusal), std::string::npos) << answer.error;
    EXPECT_EQ(answer.error.empty(), std::string_view(c.refusal).empty()) << answer.error;
  }
  EXPECT_EQ(DirectQuery(*session_, "SELECT K FROM SALES.WIDE ORDER BY K"), (Rows{{"1"}, {"6"}}));
}

}  // namespace

namespace {

// An INSERT run through the statement kept for its shape is answered as
// the same INSERT run by Qt's query as written: the same refusal, word for
// word, and the same values kept, whatever bytes its strings hold.
TEST_F(Statements, AnInsertRunByItsShapeIsAnsweredAsWhenRunAsWritten) {
  for (const char* table : {"SHAPED", "WRITTEN"})
    ASSERT_EQ(RunFailure(*session_, std::string("CREATE TABLE SALES.") + table +
                                     " (K INTEGER NOT NULL PRIMARY KEY, N VARCHAR(12), Q SMALLINT NOT NULL)"),
              "");
  const char* const kInserts[] = {
      "(1, 'ab', 1)",
      "(2, '品目', 2)",
      "(3, 'a\xff" "b', 3)",              // no UTF-8
      "(4, '\xef\xbb\xbf" "x', 4)",       // a byte order mark
      "(11, '\xef\xbb\xbf\xff', 13)",      // and no UTF-8
      "(5, '\xed\xa0\x80', 5)",           // a surrogate
      "(6, '\xc0\xaf', 6)",               // an overlong form
      "(7, 'it''s', -7)",
      "(13, '''', 13)",                   // quotes alone, side by side, first and last
      "(14, 'a''''b', 14)",
      "(15, '''x', 15)",
      "(16, 'x''', 16)",
      "(1, 'again', 8)",                  // a key taken
      "(8, 'far too long a text', 9)",
      "(9, 'x', 99999)",
      "(10, 'x', NULL)",
      "('x', 'x', 11)",
      "('12', 'twelve', 12)",
  };
  for (const char* values : kInserts) {
    SCOPED_TRACE(values);
    const TAnswer shaped = AnswerOf(*session_, std::string("INSERT INTO SALES.SHAPED VALUES ") + values, TRunBy::Unbound);
    TAnswer written = AnswerOf(*session_, std::string("INSERT INTO SALES.WRITTEN VALUES ") + values);
    // A refusal names its table.
    if (const size_t named = written.error.find("WRITTEN"); named != std::string::npos)
      written.error.replace(named, std::string_view("WRITTEN").size(), "SHAPED");
    EXPECT_EQ(shaped.error, written.error);
  }
  EXPECT_EQ(DirectQuery(*session_, "SELECT K, N, HEX(N), Q FROM SALES.SHAPED ORDER BY K"),
            DirectQuery(*session_, "SELECT K, N, HEX(N), Q FROM SALES.WRITTEN ORDER BY K"));
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM SALES.SHAPED"), Rows{{"13"}});
}

}  // namespace

namespace {

// A statement rewritten before another and run after it, as a kept
// prepared one is, runs with its own values: not with those of the
// statement of its shape rewritten last.
TEST_F(Statements, AnInsertRewrittenBeforeAnotherRunsWithItsOwnValues) {
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.P (K INTEGER, N VARCHAR(20))"), "");
  for (const char* sql : {"INSERT INTO SALES.P VALUES (1, 'a')", "INSERT INTO SALES.P VALUES (2, 'bb')"})
    ASSERT_EQ(AnswerOf(*session_, sql, TRunBy::Unbound).error, "") << sql;
  const std::string before = "INSERT INTO SALES.P VALUES (40, 'dddd')";
  const std::string rewritten = session_->Rewrite(before);
  session_->StatementDone();
  session_->Rewrite("INSERT INTO SALES.P VALUES (5, 'e')");
  session_->StatementDone();
  std::vector<QVariant> values;
  ASSERT_FALSE(session_->InterceptWritten(before, values));
  ASSERT_FALSE(session_->Intercept(rewritten));
  QSqlQuery fresh(session_->Database());
  QSqlQuery* ran = &fresh;
  const std::optional<bool> kept = session_->ExecKept(ran, rewritten);
  EXPECT_TRUE(kept ? *kept : session_->ExecUnbound(fresh, rewritten));
  session_->Executed(before, {}, *ran);
  session_->StatementDone();
  EXPECT_EQ(DirectQuery(*session_, "SELECT K, N FROM SALES.P ORDER BY K"), (Rows{{"1", "a"}, {"2", "bb"}, {"40", "dddd"}}));
}

}  // namespace

namespace {

// A value bound into a statement kept for its shape is checked as the
// statement decided in full checks it: each case's statement, run after
// another of its shape with other values (so the kept shape serves it),
// answers as it does when it comes first for its shape, refusal for
// refusal and value for value, whatever kind its values are.
TEST_F(Statements, AValueOfEveryKindBoundIntoAKeptShapeIsCheckedAsWhenDecidedInFull) {
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.V (K INTEGER NOT NULL, N VARCHAR(4), J NCHAR VARYING(3), "
                               "Q SMALLINT, D DECIMAL(5,2), DAY DATE, TS TIMESTAMP, T TIME, NOTE VARCHAR(6) NOT NULL, "
                               "YM INTERVAL YEAR TO MONTH, HM INTERVAL HOUR TO MINUTE, W DECIMAL(18), R REAL, "
                               "I INTEGER, X DECIMAL(31), Z DECIMAL(9))"),
            "");
  // Tables of a CHECK of the user's, of a foreign key, of a key that is
  // SQLite's row number and of a default.
  for (const char* table : {"CREATE TABLE SALES.VC (K INTEGER NOT NULL, N VARCHAR(4), CHECK (CHAR_LENGTH(N) < 3))",
                            "CREATE TABLE SALES.VP (K INTEGER NOT NULL PRIMARY KEY, N VARCHAR(4))",
                            "CREATE TABLE SALES.VF (K INTEGER NOT NULL, P INTEGER REFERENCES SALES.VP (K), "
                            "N VARCHAR(4))",
                            "CREATE TABLE SALES.VD (K INTEGER NOT NULL, N VARCHAR(4) DEFAULT 'zz', M VARCHAR(2))"})
    ASSERT_EQ(RunFailure(*session_, table), "");
  // "#" is the row's key, another for each run.
  struct TCase {
    const char* other;  // of the shape, with other values
    const char* sql;
    const char* refusal;  // the start of its message; "" when it runs
    bool served = true;   // by the kept shape: a pass that reads the value decides each anew
    // The columns and values of a row put in first, "#" its key the
    // statement's, for an UPDATE, DELETE or SELECT of it.
    const char* row = nullptr;
    Rows rows = {};  // a SELECT's, as the program's cursor reads them
    // Refused by the row's check before SQLite wrote it (on the kept
    // shape, once refused by the run).
    bool refusedFirst = false;
    // Refused for a literal as the statement is read: no statement of
    // SQLite's runs for it.
    bool refusedRead = false;
  };
  const TCase cases[] = {
      {"INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 'abc', 'n')",
       "INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 'abcde', 'n')", "[Symfoware Stand-in] JYP5013E", true, nullptr, {},
       false, true},
      // A literal its column cannot hold, a string's or a number's, is
      // refused as read, the first in the table's order named, before any
      // NULL its row holds. A NULL its column refuses is refused before
      // the write where the check sees the values bound; a value its
      // column's affinity changes, a default, a row-number key, a foreign
      // key's rule leave it to the run.
      {"INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 'ab', 'n')",
       "INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 'abcde', 'toolong')",
       "[Symfoware Stand-in] JYP5013E 列の長さを超える値は格納できません: V.N", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, NOTE, N) VALUES (#, 'n', 'ab')",
       "INSERT INTO SALES.V (K, NOTE, N) VALUES (#, 'toolong', 'abcde')",
       "[Symfoware Stand-in] JYP5013E 列の長さを超える値は格納できません: V.N", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, NOTE, J) VALUES (#, NULL, N'日本')",
       "INSERT INTO SALES.V (K, NOTE, J) VALUES (#, NULL, N'日本語です')",
       "[Symfoware Stand-in] JYP5013E 列の長さを超える値は格納できません: V.J", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 'ab', NULL)",
       "INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 'abc', NULL)",
       "[Symfoware Stand-in] JYP5012E NULL値は格納できません: V.NOTE", true, nullptr, {}, true},
      {"INSERT INTO SALES.V (NOTE, N, K) VALUES ('#', 'ab', NULL)",
       "INSERT INTO SALES.V (NOTE, N, K) VALUES ('#', 'abcde', NULL)",
       "[Symfoware Stand-in] JYP5013E 列の長さを超える値は格納できません: V.N", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, 1, 'n')",
       "INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, 32768, 'n')",
       "[Symfoware Stand-in] JYP5016E 列のデータ型の範囲を超える値は格納できません: V.Q", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, '1', 'n')",
       "INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, '99999', 'n')", "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 12, 'n')",
       "INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 12345, 'n')",
       "[Symfoware Stand-in] JYP5013E", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 'ab', 'n')",
       "INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 'ab', 'n')", ""},
      {"INSERT INTO SALES.VC VALUES (#, 'ab')", "INSERT INTO SALES.VC VALUES (#, 'abcde')",
       "[Symfoware Stand-in] JYP5013E 列の長さを超える値は格納できません: VC.N", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.VC VALUES (#, 'ab')", "INSERT INTO SALES.VC VALUES (#, 'abcd')", "[Symfoware Stand-in] JYP"},
      {"INSERT INTO SALES.VP (K, N) VALUES (#, 'ab')", "INSERT INTO SALES.VP (K, N) VALUES (#, 'abcde')",
       "[Symfoware Stand-in] JYP5013E 列の長さを超える値は格納できません: VP.N", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.VF (K, P, N) VALUES (#, NULL, 'ab')", "INSERT INTO SALES.VF (K, P, N) VALUES (#, 777, 'abcde')",
       "[Symfoware Stand-in] JYP5013E 列の長さを超える値は格納できません: VF.N", false},
      {"INSERT INTO SALES.VF (K, P, N) VALUES (#, NULL, 'ab')", "INSERT INTO SALES.VF (K, P, N) VALUES (#, 777, 'abcd')",
       "[Symfoware Stand-in] JYP", false},
      {"INSERT INTO SALES.VD (K, M) VALUES (#, 'a')", "INSERT INTO SALES.VD (K, M) VALUES (#, 'abc')",
       "[Symfoware Stand-in] JYP5013E 列の長さを超える値は格納できません: VD.M", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, J, NOTE) VALUES (#, N'日本', 'n')",
       "INSERT INTO SALES.V (K, J, NOTE) VALUES (#, N'日本語です', 'n')", "[Symfoware Stand-in] JYP5013E", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, 7, 'n')",
       "INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, 99999, 'n')",
       "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 1.25, 'n')",
       "INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 12345.5, 'n')",
       "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, D, NOTE) VALUES (#, -1.25, 'n')",
       "INSERT INTO SALES.V (K, D, NOTE) VALUES (#, -999.999, 'n')",
       "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, false, true},
      // More digits after the point than the column's scale: kept rounded.
      {"INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 1.25, 'n')",
       "INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 2.345, 'n')", ""},
      {"INSERT INTO SALES.V (K, D, NOTE) VALUES (#, -1.5, 'n')",
       "INSERT INTO SALES.V (K, D, NOTE) VALUES (#, -0.0, 'n')", ""},
      {"INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 'a', 'n')", "INSERT INTO SALES.V (K, N, NOTE) VALUES (#, '', 'n')",
       ""},
      // A string writing a number of more digits than a double holds is
      // of a kind of its own.
      {"INSERT INTO SALES.V (K, N, NOTE) VALUES (#, '98765432109876543', 'n')",
       "INSERT INTO SALES.V (K, N, NOTE) VALUES (#, '12345678901234567', 'n')", "[Symfoware Stand-in] JYP5013E",
       false, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, DAY, NOTE) VALUES (#, DATE '2026-01-02', 'n')",
       "INSERT INTO SALES.V (K, DAY, NOTE) VALUES (#, DATE '2026-02-30', 'n')", "[Symfoware Stand-in] JYP", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, TS, NOTE) VALUES (#, TIMESTAMP '2026-01-02 03:04:05', 'n')",
       "INSERT INTO SALES.V (K, TS, NOTE) VALUES (#, TIMESTAMP '2026-01-02 25:00:00', 'n')", "[Symfoware Stand-in] JYP", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, T, NOTE) VALUES (#, TIME '03:04:05', 'n')",
       "INSERT INTO SALES.V (K, T, NOTE) VALUES (#, TIME '03:61:05', 'n')", "[Symfoware Stand-in] JYP", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, N, NOTE) VALUES (#, NULL, NULL)",
       "INSERT INTO SALES.V (K, N, NOTE) VALUES (#, NULL, NULL)", "[Symfoware Stand-in] JYP5012E", true, nullptr, {}, true},
      {"INSERT INTO SALES.V (K, D, NOTE) VALUES (#, NULL, 'n')", "INSERT INTO SALES.V (K, D, NOTE) VALUES (#, NULL, 'n')",
       ""},
      // An interval as text of the column's fields or in the kept form,
      // and as a literal: one whose string is after INTERVAL is of the
      // shape, one signed before its string is a value the rewrite reads.
      {"INSERT INTO SALES.V (K, HM, NOTE) VALUES (#, '1:30', 'n')",
       "INSERT INTO SALES.V (K, HM, NOTE) VALUES (#, '100:00', 'n')",
       "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, HM, NOTE) VALUES (#, '1:30', 'n')",
       "INSERT INTO SALES.V (K, HM, NOTE) VALUES (#, '0 01:30:00', 'n')", ""},
      {"INSERT INTO SALES.V (K, HM, NOTE) VALUES (#, '1:30', 'n')",
       "INSERT INTO SALES.V (K, HM, NOTE) VALUES (#, '1:3x', 'n')",
       "[Symfoware Stand-in] JYP5017E", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, YM, NOTE) VALUES (#, INTERVAL '1-2' YEAR TO MONTH, 'n')",
       "INSERT INTO SALES.V (K, YM, NOTE) VALUES (#, INTERVAL '1-2' YEAR TO MONTH, 'n')", ""},
      {"INSERT INTO SALES.V (K, HM, NOTE) VALUES (#, INTERVAL '1' HOUR, 'n')",
       "INSERT INTO SALES.V (K, HM, NOTE) VALUES (#, INTERVAL '1' HOUR, 'n')", ""},
      // The precision of a literal's qualifier is a number the rewrite reads.
      {"INSERT INTO SALES.V (K, HM, NOTE) VALUES (#, INTERVAL '100' HOUR(3), 'n')",
       "INSERT INTO SALES.V (K, HM, NOTE) VALUES (#, INTERVAL '100' HOUR(3), 'n')", "[Symfoware Stand-in] JYP5016E",
       false},
      {"INSERT INTO SALES.V (K, YM, NOTE) VALUES (#, INTERVAL -'1' YEAR, 'n')",
       "INSERT INTO SALES.V (K, YM, NOTE) VALUES (#, INTERVAL -'1-2' YEAR TO MONTH, 'n')", "", false},
      {"INSERT INTO SALES.V (K, YM, NOTE) VALUES (#, INTERVAL -'1-2' YEAR TO MONTH, 'n')",
       "INSERT INTO SALES.V (K, YM, NOTE) VALUES (#, INTERVAL -'1-13' YEAR TO MONTH, 'n')",
       "[Symfoware Stand-in] JYP5017E", false},
      // An interval of the other class, refused by its type as read: no
      // shape of it is kept.
      {"INSERT INTO SALES.V (K, YM, NOTE) VALUES (#, INTERVAL '1' DAY, 'n')",
       "INSERT INTO SALES.V (K, YM, NOTE) VALUES (#, INTERVAL '1' DAY, 'n')",
       "[Symfoware Stand-in] JYP5017E 列のデータ型に変換できない値は格納できません: V.YM", false},
      {"UPDATE SALES.V SET HM = '1:00' WHERE K <> #", "UPDATE SALES.V SET HM = '24:00' WHERE K <> #", ""},
      // Arithmetic with intervals: computed at the run, so a value the
      // shape's statement moves past the calendar or its column is refused
      // alike.
      {"INSERT INTO SALES.V (K, DAY, NOTE) VALUES (#, DATE '2026-01-02' + INTERVAL '1' DAY, 'n')",
       "INSERT INTO SALES.V (K, DAY, NOTE) VALUES (#, DATE '2024-02-28' + INTERVAL '1' DAY, 'n')", ""},
      {"INSERT INTO SALES.V (K, DAY, NOTE) VALUES (#, DATE '2026-01-02' + INTERVAL '1' YEAR, 'n')",
       "INSERT INTO SALES.V (K, DAY, NOTE) VALUES (#, DATE '2024-02-29' + INTERVAL '1' YEAR, 'n')",
       "[Symfoware Stand-in] JYP5016E"},
      {"INSERT INTO SALES.V (K, TS, NOTE) VALUES (#, TIMESTAMP '2026-01-02 03:04:05' - INTERVAL '1:30' HOUR TO MINUTE, 'n')",
       "INSERT INTO SALES.V (K, TS, NOTE) VALUES (#, TIMESTAMP '0001-01-01 00:10:00' - INTERVAL '1:30' HOUR TO MINUTE, 'n')",
       "[Symfoware Stand-in] JYP5016E"},
      {"INSERT INTO SALES.V (K, DAY, NOTE) VALUES (#, DATE '2026-01-02' + INTERVAL '24' HOUR, 'n')",
       "INSERT INTO SALES.V (K, DAY, NOTE) VALUES (#, DATE '2024-02-28' + INTERVAL '24' HOUR, 'n')",
       "[Symfoware Stand-in] JYP9089E", false},
      {"INSERT INTO SALES.V (K, HM, NOTE) VALUES (#, INTERVAL '1' HOUR * 2, 'n')",
       "INSERT INTO SALES.V (K, HM, NOTE) VALUES (#, INTERVAL '1' HOUR * 150, 'n')", "[Symfoware Stand-in] JYP5016E"},
      {"UPDATE SALES.V SET YM = CAST('1-2' AS INTERVAL YEAR TO MONTH) WHERE K <> #",
       "UPDATE SALES.V SET YM = CAST('1-13' AS INTERVAL YEAR TO MONTH) WHERE K <> #", "[Symfoware Stand-in] JYP5017E"},
      {"UPDATE SALES.V SET DAY = DAY + INTERVAL '1' DAY WHERE K = #",
       "UPDATE SALES.V SET T = T + INTERVAL '1' DAY WHERE K = #", "[Symfoware Stand-in] JYP9089E", false},
      // Numbers of every form: an exponent, a point alone before or after
      // the digits, and integers wider than a double's digits.
      {"INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 1e2, 'n')",
       "INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 1e5, 'n')",
       "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 1.5E-3, 'n')",
       "INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 2.5E-2, 'n')", ""},
      {"INSERT INTO SALES.V (K, D, NOTE) VALUES (#, -1.5e+1, 'n')",
       "INSERT INTO SALES.V (K, D, NOTE) VALUES (#, -9.99e+3, 'n')",
       "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, 1E2, 'n')",
       "INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, 4E4, 'n')",
       "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, R, NOTE) VALUES (#, -1E2, 'n')", "INSERT INTO SALES.V (K, R, NOTE) VALUES (#, -0E0, 'n')",
       ""},
      {"INSERT INTO SALES.V (K, D, NOTE) VALUES (#, .5, 'n')", "INSERT INTO SALES.V (K, D, NOTE) VALUES (#, .125, 'n')",
       ""},
      {"INSERT INTO SALES.V (K, D, NOTE) VALUES (#, -.5, 'n')", "INSERT INTO SALES.V (K, D, NOTE) VALUES (#, -.0, 'n')",
       ""},
      {"INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 2., 'n')",
       "INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 99999., 'n')",
       "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, false, true},
      // A double's text is its length.
      {"INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 2., 'n')",
       "INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 123., 'n')",
       "[Symfoware Stand-in] JYP5013E", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, W, NOTE) VALUES (#, 1234567890123456, 'n')",
       "INSERT INTO SALES.V (K, W, NOTE) VALUES (#, 987654321098765432, 'n')", ""},
      {"INSERT INTO SALES.V (K, W, NOTE) VALUES (#, -1234567890123456, 'n')",
       "INSERT INTO SALES.V (K, W, NOTE) VALUES (#, -000000000000000012, 'n')", ""},
      {"INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, 1234567890123456, 'n')",
       "INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, 1000000000000001, 'n')",
       "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, false, true},
      {"INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 1234567890123456, 'n')",
       "INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 1000000000000001, 'n')",
       "[Symfoware Stand-in] JYP5013E", true, nullptr, {}, false, true},
      // Every row but one that is none.
      {"UPDATE SALES.V SET D = 1.5 WHERE K <> #",
       "UPDATE SALES.V SET D = 1234.5 WHERE K <> #", "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, false, true},
      {"UPDATE SALES.V SET N = 'x', DAY = DATE '2026-01-01' WHERE K <> #",
       "UPDATE SALES.V SET N = 'xxxxx', DAY = DATE '2026-01-01' WHERE K <> #", "[Symfoware Stand-in] JYP5013E", true, nullptr, {}, false, true},
      {"UPDATE SALES.V SET D = 1e1 WHERE K <> #",
       "UPDATE SALES.V SET D = 1e4 WHERE K <> #", "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, false, true},
      {"UPDATE SALES.V SET W = 1234567890123456 WHERE K <> #", "UPDATE SALES.V SET W = 123456789012345678 WHERE K <> #",
       ""},
      {"DELETE FROM SALES.V WHERE K = # AND D = 1.5e0", "DELETE FROM SALES.V WHERE K = # AND D = 2.5e0", ""},
      // Decimals written and compared by UPDATE and DELETE, on a row of
      // their own: rounded to the column's scale, refused past its
      // precision, compared by value whatever the column keeps.
      {"UPDATE SALES.V SET D = 1.25 WHERE K = #", "UPDATE SALES.V SET D = 12.50 WHERE K = #", "", true,
       "(K, D, NOTE) VALUES (#, 1, 'n')"},
      {"UPDATE SALES.V SET D = 1.25 WHERE K = #", "UPDATE SALES.V SET D = 2.345 WHERE K = #", "", true,
       "(K, D, NOTE) VALUES (#, 1, 'n')"},
      {"UPDATE SALES.V SET D = -1.25 WHERE K = #",
       "UPDATE SALES.V SET D = -999.999 WHERE K = #",
       "[Symfoware Stand-in] JYP5016E", true, "(K, D, NOTE) VALUES (#, 1, 'n')", {}, false, true},
      {"UPDATE SALES.V SET D = -1.25 WHERE K = #", "UPDATE SALES.V SET D = -0.0 WHERE K = #", "", true,
       "(K, D, NOTE) VALUES (#, 1, 'n')"},
      {"UPDATE SALES.V SET D = D - 1.5, R = (-2.5e-3) WHERE K = #",
       "UPDATE SALES.V SET D = D - 0.75, R = (-0.0e-1) WHERE K = #", "", true, "(K, D, NOTE) VALUES (#, 3.25, 'n')"},
      // A zero negated by a minus that is no sign of its own is kept
      // negative as the literal is: the statement runs as written.
      {"UPDATE SALES.V SET R = ATAN2(0, -(1.5)) WHERE K = #", "UPDATE SALES.V SET R = ATAN2(0, -(0.0)) WHERE K = #",
       "", false, "(K, R, NOTE) VALUES (#, 1, 'n')"},
      {"INSERT INTO SALES.V (K, R, NOTE) VALUES (#, ATAN2(0, -(1.5)), 'n')",
       "INSERT INTO SALES.V (K, R, NOTE) VALUES (#, ATAN2(0, -(0.0)), 'n')", "", false},
      {"UPDATE SALES.V SET N = 1.5 WHERE K = #", "UPDATE SALES.V SET N = 1.50 WHERE K = #", "", true,
       "(K, N, NOTE) VALUES (#, 'a', 'n')"},
      {"UPDATE SALES.V SET N = 1.5 WHERE K = #",
       "UPDATE SALES.V SET N = 12345.5 WHERE K = #",
       "[Symfoware Stand-in] JYP5013E", true, "(K, N, NOTE) VALUES (#, 'a', 'n')", {}, false, true},
      {"UPDATE SALES.V SET Q = 1.5 WHERE K = #", "UPDATE SALES.V SET Q = 32767.49 WHERE K = #", "", true,
       "(K, Q, NOTE) VALUES (#, 1, 'n')"},
      {"UPDATE SALES.V SET Q = -1.5 WHERE K = #",
       "UPDATE SALES.V SET Q = -32768.5 WHERE K = #",
       "[Symfoware Stand-in] JYP5016E", true, "(K, Q, NOTE) VALUES (#, 1, 'n')", {}, false, true},
      {"DELETE FROM SALES.V WHERE K = # AND D > 1.5", "DELETE FROM SALES.V WHERE K = # AND D > 3.24", "", true,
       "(K, D, NOTE) VALUES (#, 3.25, 'n')"},
      {"DELETE FROM SALES.V WHERE K = # AND D > 1.5", "DELETE FROM SALES.V WHERE K = # AND D > 3.25", "", true,
       "(K, D, NOTE) VALUES (#, 3.25, 'n')"},
      {"DELETE FROM SALES.V WHERE K = # AND D >= -1.5 AND D <= 0.5",
       "DELETE FROM SALES.V WHERE K = # AND D >= -0.0 AND D <= 0.0", "", true, "(K, D, NOTE) VALUES (#, 0, 'n')"},
      {"DELETE FROM SALES.V WHERE K = # AND W = 1.5", "DELETE FROM SALES.V WHERE K = # AND W = 12.0", "", true,
       "(K, W, NOTE) VALUES (#, 12, 'n')"},
      {"DELETE FROM SALES.V WHERE K = # AND X < -1.5", "DELETE FROM SALES.V WHERE K = # AND X < -12.25", "", true,
       "(K, X, NOTE) VALUES (#, -13, 'n')"},
      {"DELETE FROM SALES.V WHERE K = # AND N IN ('1.5', 'b')", "DELETE FROM SALES.V WHERE K = # AND N IN ('2.5', 'b')",
       "", true, "(K, N, NOTE) VALUES (#, '2.5', 'n')"},
      // Numbers of more digits than a double holds: rounded once from
      // their digits to an integer or narrow decimal column's scale, kept
      // exact elsewhere, refused past each type's limits.
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, 1234567890123456789, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, 9223372036854775807, 'n')", "[Symfoware Stand-in] JYP5016E"},
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -1234567890123456789, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -98765432109876543210, 'n')", "[Symfoware Stand-in] JYP5016E"},
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, 1.0000000000000001, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, 2147483647.4999999999, 'n')", ""},
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, 1.0000000000000001, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, 2147483647.5000000001, 'n')", "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, true},
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -1.0000000000000001, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -2147483648.4999999999, 'n')", ""},
      {"INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, 1.0000000000000001, 'n')",
       "INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, 32767.49999999999999, 'n')", ""},
      {"INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, -1.0000000000000001, 'n')",
       "INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, -32768.50000000000001, 'n')", "[Symfoware Stand-in] JYP5016E"},
      {"INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 1.0000000000000001, 'n')",
       "INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 999.994999999999999, 'n')", ""},
      {"INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 1.0000000000000001, 'n')",
       "INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 1000.0149999999999999, 'n')", "[Symfoware Stand-in] JYP5016E"},
      {"INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 1.0000000000000001, 'n')",
       "INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 0.30000000000000004, 'n')", ""},
      // Rounded to a whole number where the stand-in kept a fraction: the
      // form it is written in is another, decided in full.
      {"INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 1.0000000000000001, 'n')",
       "INSERT INTO SALES.V (K, D, NOTE) VALUES (#, 999.995000000000001, 'n')", "[Symfoware Stand-in] JYP5016E", false, nullptr, {}, true},
      {"INSERT INTO SALES.V (K, W, NOTE) VALUES (#, -1234567890123456789, 'n')",
       "INSERT INTO SALES.V (K, W, NOTE) VALUES (#, -1000000000000000000, 'n')", "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, true},
      {"INSERT INTO SALES.V (K, W, NOTE) VALUES (#, 1.0000000000000001, 'n')",
       "INSERT INTO SALES.V (K, W, NOTE) VALUES (#, 999999999999999999.4999, 'n')", ""},
      {"INSERT INTO SALES.V (K, X, NOTE) VALUES (#, 1234567890123456789, 'n')",
       "INSERT INTO SALES.V (K, X, NOTE) VALUES (#, 9999999999999999999999999999999, 'n')", ""},
      {"INSERT INTO SALES.V (K, X, NOTE) VALUES (#, -1234567890123456789, 'n')",
       "INSERT INTO SALES.V (K, X, NOTE) VALUES (#, -9999999999999999999999999999999, 'n')", ""},
      {"INSERT INTO SALES.V (K, X, NOTE) VALUES (#, 1234567890123456789, 'n')",
       "INSERT INTO SALES.V (K, X, NOTE) VALUES (#, 10000000000000000000000000000000, 'n')",
       "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, true},
      {"INSERT INTO SALES.V (K, X, NOTE) VALUES (#, 1.0000000000000001e3, 'n')",
       "INSERT INTO SALES.V (K, X, NOTE) VALUES (#, 1234567890123456789.5e1, 'n')", ""},
      {"INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 1234567890123456789, 'n')",
       "INSERT INTO SALES.V (K, N, NOTE) VALUES (#, 12345678901234567890, 'n')", "[Symfoware Stand-in] JYP5013E", true, nullptr, {}, true},
      {"INSERT INTO SALES.V (K, R, NOTE) VALUES (#, 1234567890123456789, 'n')",
       "INSERT INTO SALES.V (K, R, NOTE) VALUES (#, 12345678901234567890123, 'n')", ""},
      {"UPDATE SALES.V SET I = 1.0000000000000001 WHERE K = #",
       "UPDATE SALES.V SET I = 2147483647.4999999999 WHERE K = #", "", true, "(K, I, NOTE) VALUES (#, 1, 'n')"},
      {"UPDATE SALES.V SET I = -1234567890123456789 WHERE K = #",
       "UPDATE SALES.V SET I = -2147483649000000000 WHERE K = #", "[Symfoware Stand-in] JYP5016E", true,
       "(K, I, NOTE) VALUES (#, 1, 'n')"},
      {"UPDATE SALES.V SET X = 1234567890123456789, D = 1.0000000000000001 WHERE K = #",
       "UPDATE SALES.V SET X = 1234567890123456789012345678901, D = 12.344999999999999 WHERE K = #", "", true,
       "(K, NOTE) VALUES (#, 'n')"},
      {"DELETE FROM SALES.V WHERE K = # AND X = 1234567890123456789",
       "DELETE FROM SALES.V WHERE K = # AND X = 1234567890123456789012345678901", "", true,
       "(K, X, NOTE) VALUES (#, 1234567890123456789012345678901, 'n')"},
      {"DELETE FROM SALES.V WHERE K = # AND X = 1234567890123456789",
       "DELETE FROM SALES.V WHERE K = # AND X = 1234567890123456789012345678902", "", true,
       "(K, X, NOTE) VALUES (#, 1234567890123456789012345678901, 'n')"},
      {"DELETE FROM SALES.V WHERE K = # AND W > -1.0000000000000001",
       "DELETE FROM SALES.V WHERE K = # AND W > -123456789012345678.5", "", true,
       "(K, W, NOTE) VALUES (#, -123456789012345678, 'n')"},
      // A number of no digits before its point, or one, rounded to an
      // integer's scale: a digit or two the decision writes.
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, .1000000000000000001, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, .5234567890123456789, 'n')", ""},
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, .5000000000000000001, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, .4999999999999999999, 'n')", ""},
      {"INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, .1000000000000000001, 'n')",
       "INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, .9999999999999999999, 'n')", ""},
      {"INSERT INTO SALES.V (K, Z, NOTE) VALUES (#, .1000000000000000001, 'n')",
       "INSERT INTO SALES.V (K, Z, NOTE) VALUES (#, .5000000000000000001, 'n')", ""},
      {"INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, .1000000000000000001e1, 'n')",
       "INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, .3276749999999999999e5, 'n')", ""},
      {"INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, .1000000000000000001e1, 'n')",
       "INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, .1234567890123456789e10, 'n')", "[Symfoware Stand-in] JYP5016E", true, nullptr, {}, true},
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, 1.0000000000000000001, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, 7.5000000000000000001, 'n')", ""},
      {"INSERT INTO SALES.V (K, Z, NOTE) VALUES (#, -.1000000000000000001, 'n')",
       "INSERT INTO SALES.V (K, Z, NOTE) VALUES (#, -.4000000000000000001, 'n')", ""},
      {"UPDATE SALES.V SET I = .1000000000000000001 WHERE K = #",
       "UPDATE SALES.V SET I = .5000000000000000001 WHERE K = #", "", true, "(K, I, NOTE) VALUES (#, 7, 'n')"},
      // Negative, rounded half away from zero: to zero (no minus) where
      // the shape's other rounded to a number, and back; to the limits of
      // each integer column, and past them.
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -.1000000000000000001, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -.5234567890123456789, 'n')", ""},
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -.5000000000000000001, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -.4999999999999999999, 'n')", ""},
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -.5000000000000000001, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -.0000000000000000001234567890123456789, 'n')", ""},
      {"INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, -.1000000000000000001, 'n')",
       "INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, -.9999999999999999999, 'n')", ""},
      {"INSERT INTO SALES.V (K, Z, NOTE) VALUES (#, -.1000000000000000001, 'n')",
       "INSERT INTO SALES.V (K, Z, NOTE) VALUES (#, -.5000000000000000000, 'n')", ""},
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -1.0000000000000000001, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -0.5000000000000000000, 'n')", ""},
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -1.0000000000000000001, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -0.4999999999999999999, 'n')", ""},
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -0.4999999999999999999, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -1.5000000000000000000, 'n')", ""},
      {"INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, -.1000000000000000001e1, 'n')",
       "INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, -.3276849999999999999e5, 'n')", ""},
      {"INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, -.1000000000000000001e1, 'n')",
       "INSERT INTO SALES.V (K, Q, NOTE) VALUES (#, -.3276850000000000000e5, 'n')", "[Symfoware Stand-in] JYP5016E"},
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -.1000000000000000001e1, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -.2147483648499999999e10, 'n')", ""},
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -.1000000000000000001e1, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -.2147483648500000000e10, 'n')", "[Symfoware Stand-in] JYP5016E"},
      // Still too wide once rounded: written as text, decided in full.
      {"INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -.1000000000000000001e1, 'n')",
       "INSERT INTO SALES.V (K, I, NOTE) VALUES (#, -.1234567890123456789e20, 'n')", "[Symfoware Stand-in] JYP5016E",
       false},
      {"INSERT INTO SALES.V (K, Z, NOTE) VALUES (#, -.4000000000000000001e1, 'n')",
       "INSERT INTO SALES.V (K, Z, NOTE) VALUES (#, -.9999999994999999999e9, 'n')", ""},
      {"INSERT INTO SALES.V (K, Z, NOTE) VALUES (#, -.4000000000000000001e1, 'n')",
       "INSERT INTO SALES.V (K, Z, NOTE) VALUES (#, -.9999999995000000000e9, 'n')", "[Symfoware Stand-in] JYP5016E"},
      {"UPDATE SALES.V SET I = -.1000000000000000001 WHERE K = #",
       "UPDATE SALES.V SET I = -.5000000000000000001 WHERE K = #", "", true, "(K, I, NOTE) VALUES (#, 7, 'n')"},
      {"UPDATE SALES.V SET Q = -.5000000000000000001 WHERE K = #",
       "UPDATE SALES.V SET Q = -.1000000000000000001 WHERE K = #", "", true, "(K, Q, NOTE) VALUES (#, 7, 'n')"},
      {"SELECT I FROM SALES.V WHERE K = # AND I > -.5234567890123456789",
       "SELECT I FROM SALES.V WHERE K = # AND I > -.1000000000000000001", "", true, "(K, I, NOTE) VALUES (#, 0, 'n')",
       {{"0"}}},
      {"DELETE FROM SALES.V WHERE K = # AND I < -.4999999999999999999",
       "DELETE FROM SALES.V WHERE K = # AND I < -.5000000000000000001", "", true,
       "(K, I, NOTE) VALUES (#, -1, 'n')"},
      {"UPDATE SALES.V SET Z = .1000000000000000001, D = .1000000000000000001 WHERE K = #",
       "UPDATE SALES.V SET Z = .9000000000000000001, D = .0050000000000000001 WHERE K = #", "", true,
       "(K, NOTE) VALUES (#, 'n')"},
      // Queries by decimals, compared by value with each type of column
      // and with a string, on a row of their own; dates, times, national
      // strings, an empty one and NULL beside them.
      {"SELECT D FROM SALES.V WHERE K = # AND D = 1.25", "SELECT D FROM SALES.V WHERE K = # AND D = 12.50", "", true,
       "(K, D, NOTE) VALUES (#, 12.5, 'n')", {{"12.5"}}},
      {"SELECT DAY FROM SALES.V WHERE K = # AND D > 1.5 AND DAY = DATE '2024-01-02'",
       "SELECT DAY FROM SALES.V WHERE K = # AND D > 3.24 AND DAY = DATE '2026-03-04'", "", true,
       "(K, D, DAY, NOTE) VALUES (#, 3.25, DATE '2026-03-04', 'n')", {{"2026-03-04"}}},
      {"SELECT DAY FROM SALES.V WHERE K = # AND D > 1.5 AND DAY = DATE '2024-01-02'",
       "SELECT DAY FROM SALES.V WHERE K = # AND D > 3.25 AND DAY = DATE '2026-03-04'", "", true,
       "(K, D, DAY, NOTE) VALUES (#, 3.25, DATE '2026-03-04', 'n')"},
      {"SELECT I FROM SALES.V WHERE K = # AND I = 1.5", "SELECT I FROM SALES.V WHERE K = # AND I = 12.0", "", true,
       "(K, I, NOTE) VALUES (#, 12, 'n')", {{"12"}}},
      {"SELECT I FROM SALES.V WHERE K = # AND I > 1.5", "SELECT I FROM SALES.V WHERE K = # AND I > 11.99", "", true,
       "(K, I, NOTE) VALUES (#, 12, 'n')", {{"12"}}},
      {"SELECT R FROM SALES.V WHERE K = # AND R = 1.5", "SELECT R FROM SALES.V WHERE K = # AND R = 0.1", "", true,
       "(K, R, NOTE) VALUES (#, 0.1, 'n')", {{"0.1"}}},
      {"SELECT Q FROM SALES.V WHERE K = # AND Q < -1.5", "SELECT Q FROM SALES.V WHERE K = # AND Q < -7.25", "", true,
       "(K, Q, NOTE) VALUES (#, -8, 'n')", {{"-8"}}},
      {"SELECT W FROM SALES.V WHERE K = # AND W = 1.5", "SELECT W FROM SALES.V WHERE K = # AND W = 12.0", "", true,
       "(K, W, NOTE) VALUES (#, 12, 'n')", {{"12"}}},
      {"SELECT X FROM SALES.V WHERE K = # AND X > -1.5", "SELECT X FROM SALES.V WHERE K = # AND X > -12.25", "", true,
       "(K, X, NOTE) VALUES (#, -12, 'n')", {{"-12"}}},
      {"SELECT X FROM SALES.V WHERE K = # AND X < 1.5e1", "SELECT X FROM SALES.V WHERE K = # AND X < 1.5e30", "", true,
       "(K, X, NOTE) VALUES (#, 1234567890123456789012345678901, 'n')", {{"1234567890123456789012345678901"}}},
      {"SELECT X FROM SALES.V WHERE K = # AND X = 1234567890123456789",
       "SELECT X FROM SALES.V WHERE K = # AND X = 1234567890123456789012345678901", "", true,
       "(K, X, NOTE) VALUES (#, 1234567890123456789012345678901, 'n')", {{"1234567890123456789012345678901"}}},
      {"SELECT N FROM SALES.V WHERE K = # AND N IN ('1.5', 'b')",
       "SELECT N FROM SALES.V WHERE K = # AND N IN ('2.5', 'b')", "", true, "(K, N, NOTE) VALUES (#, '2.5', 'n')", {{"2.5"}}},
      {"SELECT D FROM SALES.V WHERE K = # AND D = -1.5", "SELECT D FROM SALES.V WHERE K = # AND D = -0.0", "", true,
       "(K, D, NOTE) VALUES (#, 0, 'n')", {{"0"}}},
      {"SELECT D * 1.5 AS P FROM SALES.V WHERE K = #", "SELECT D * 0.1 AS P FROM SALES.V WHERE K = #", "", true,
       "(K, D, NOTE) VALUES (#, 12.5, 'n')", {{"1.25"}}},
      {"SELECT X + 1.5 AS P FROM SALES.V WHERE K = #", "SELECT X + 0.25 AS P FROM SALES.V WHERE K = #", "", true,
       "(K, X, NOTE) VALUES (#, 1234567890123456789012345678901, 'n')", {{"1234567890123456789012345678901.25"}}},
      {"SELECT D / 1.5 AS P FROM SALES.V WHERE K = #", "SELECT D / 0.0 AS P FROM SALES.V WHERE K = #",
       "[Symfoware Stand-in] JYP5025E", true, "(K, D, NOTE) VALUES (#, 12.5, 'n')"},
      // A value in the select list names its column: the query runs as written.
      {"SELECT 1.5 FROM SALES.V WHERE K = #", "SELECT 2.25 FROM SALES.V WHERE K = #", "", false,
       "(K, NOTE) VALUES (#, 'n')", {{"2.25"}}},
      {"SELECT COALESCE(D, 1.5) AS C, N FROM SALES.V WHERE K = #",
       "SELECT COALESCE(D, 0.25) AS C, N FROM SALES.V WHERE K = #", "", true, "(K, NOTE) VALUES (#, 'n')",
       {{"0.25", "NULL"}}},
      // A NULL among the values of a function typed by its values: the
      // field it gives is typed by the others, as when decided in full.
      {"SELECT COALESCE(D, NULL) AS C, N FROM SALES.V WHERE K = #",
       "SELECT COALESCE(D, NULL) AS C, N FROM SALES.V WHERE K = #", "", true, "(K, D, NOTE) VALUES (#, 1.25, 'n')",
       {{"1.25", "NULL"}}},
      {"SELECT COALESCE(NULL, N) AS C FROM SALES.V WHERE K = #",
       "SELECT COALESCE(NULL, N) AS C FROM SALES.V WHERE K = #", "", true, "(K, N, NOTE) VALUES (#, 'ab', 'n')",
       {{"ab"}}},
      {"SELECT COALESCE(NULL, D, 1.5) AS C FROM SALES.V WHERE K = #",
       "SELECT COALESCE(NULL, D, 0.25) AS C FROM SALES.V WHERE K = #", "", true, "(K, NOTE) VALUES (#, 'n')",
       {{"0.25"}}},
      {"SELECT COALESCE(X, NULL) AS C, COALESCE(I, NULL) AS E FROM SALES.V WHERE K = #",
       "SELECT COALESCE(X, NULL) AS C, COALESCE(I, NULL) AS E FROM SALES.V WHERE K = #", "", true,
       "(K, X, I, NOTE) VALUES (#, 1234567890123456789012345678901, -7, 'n')",
       {{"1234567890123456789012345678901", "-7"}}},
      {"SELECT NULLIF(Q, NULL) AS C FROM SALES.V WHERE K = #", "SELECT NULLIF(Q, NULL) AS C FROM SALES.V WHERE K = #",
       "", true, "(K, Q, NOTE) VALUES (#, 7, 'n')", {{"7"}}},
      {"SELECT CASE WHEN Q > 1 THEN NULL ELSE D END AS C FROM SALES.V WHERE K = #",
       "SELECT CASE WHEN Q > 9 THEN NULL ELSE D END AS C FROM SALES.V WHERE K = #", "", true,
       "(K, Q, D, NOTE) VALUES (#, 7, 1.25, 'n')", {{"1.25"}}},
      {"SELECT NOTE FROM SALES.V WHERE K = # AND COALESCE(N, NULL) IS NULL",
       "SELECT NOTE FROM SALES.V WHERE K = # AND COALESCE(N, NULL) IS NULL", "", true, "(K, NOTE) VALUES (#, 'n')",
       {{"n"}}},
      {"SELECT COALESCE(DAY, NULL) + INTERVAL '1' DAY AS C FROM SALES.V WHERE K = #",
       "SELECT COALESCE(DAY, NULL) + INTERVAL '1' DAY AS C FROM SALES.V WHERE K = #", "", true,
       "(K, DAY, NOTE) VALUES (#, DATE '2026-02-28', 'n')", {{"2026-03-01"}}},
      {"SELECT COALESCE(NULL, HM) AS C FROM SALES.V WHERE K = # AND COALESCE(HM, NULL) > INTERVAL '1:29' HOUR TO MINUTE",
       "SELECT COALESCE(NULL, HM) AS C FROM SALES.V WHERE K = # AND COALESCE(HM, NULL) > INTERVAL '1:29' HOUR TO MINUTE", "", true,
       "(K, HM, NOTE) VALUES (#, INTERVAL '1:30' HOUR TO MINUTE, 'n')", {{"0 01:30:00"}}},
      {"SELECT NULLIF(YM, NULL) - INTERVAL '1' YEAR AS C FROM SALES.V WHERE K = #",
       "SELECT NULLIF(YM, NULL) - INTERVAL '1' YEAR AS C FROM SALES.V WHERE K = #", "", true,
       "(K, YM, NOTE) VALUES (#, INTERVAL '3-02' YEAR TO MONTH, 'n')", {{"2-02"}}},
      // A value in the NULL's place is a shape of its own, typed anew.
      {"SELECT COALESCE(YM, NULL) AS C FROM SALES.V WHERE K = #",
       "SELECT COALESCE(YM, INTERVAL '5' MONTH) AS C FROM SALES.V WHERE K = #", "", false,
       "(K, YM, NOTE) VALUES (#, INTERVAL '3-02' YEAR TO MONTH, 'n')", {{"3-02"}}},
      {"SELECT NULL AS C, N FROM SALES.V WHERE K = #", "SELECT NULL AS C, N FROM SALES.V WHERE K = #", "", true,
       "(K, N, NOTE) VALUES (#, 'ab', 'n')", {{"NULL", "ab"}}},
      {"SELECT N FROM SALES.V WHERE K = # AND (N = NULL OR D > -1.5)",
       "SELECT N FROM SALES.V WHERE K = # AND (N = NULL OR D > -0.5)", "", true,
       "(K, D, NOTE) VALUES (#, 0, 'n')", {{"NULL"}}},
      {"SELECT T, TS FROM SALES.V WHERE K = # AND T = TIME '01:02:03' AND TS = TIMESTAMP '2026-01-02 03:04:05'",
       "SELECT T, TS FROM SALES.V WHERE K = # AND T = TIME '05:06:07' AND TS = TIMESTAMP '2026-03-04 05:06:07'", "",
       true, "(K, T, TS, NOTE) VALUES (#, TIME '05:06:07', TIMESTAMP '2026-03-04 05:06:07', 'n')",
       {{"05:06:07", "2026-03-04 05:06:07"}}},
      {"SELECT DAY FROM SALES.V WHERE K = # AND DAY = DATE '2026-01-02'",
       "SELECT DAY FROM SALES.V WHERE K = # AND DAY = DATE '2026-02-30'", "[Symfoware Stand-in] JYP5017E", true,
       "(K, DAY, NOTE) VALUES (#, DATE '2026-02-28', 'n')", {}, false, true},
      {"SELECT DAY FROM SALES.V WHERE K = # AND DAY = DATE '2026-02-30'",
       "SELECT DAY FROM SALES.V WHERE K = # AND DAY = DATE '2026-02-28'", "", true,
       "(K, DAY, NOTE) VALUES (#, DATE '2026-02-28', 'n')", {{"2026-02-28"}}},
      {"SELECT HM FROM SALES.V WHERE K = # AND HM = INTERVAL '1:30' HOUR TO MINUTE",
       "SELECT HM FROM SALES.V WHERE K = # AND HM = INTERVAL '1:30' HOUR TO MINUTE", "", true,
       "(K, HM, NOTE) VALUES (#, INTERVAL '1:30' HOUR TO MINUTE, 'n')", {{"0 01:30:00"}}},
      {"SELECT J FROM SALES.V WHERE K = # AND J = N'日本'", "SELECT J FROM SALES.V WHERE K = # AND J = N'日本語'", "",
       true, "(K, J, NOTE) VALUES (#, N'日本語', 'n')", {{"日本語"}}},
      {"SELECT NOTE FROM SALES.V WHERE K = # AND N = 'a'", "SELECT NOTE FROM SALES.V WHERE K = # AND N = ''", "",
       true, "(K, N, NOTE) VALUES (#, '', 'n')", {{"n"}}},
  };
  int key = 0;
  const auto keyed = [&](const char* sql) {
    std::string text = sql;
    text.replace(text.find('#'), 1, std::to_string(++key));
    return text;
  };
  // The session's own DDL makes it decide every shape anew; a write of the
  // table then gives it its checks, which the refusals below leave as made.
  int forgotten = 0;
  const auto forget = [&] {
    ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.F" + std::to_string(++forgotten) + " (A INTEGER)"), "");
    ASSERT_EQ(RunFailure(*session_, "UPDATE SALES.V SET N = N WHERE K < 0"), "");
  };
  // The case's row with the key the statement run next has.
  const auto putRow = [&](const TCase& c) {
    if (!c.row) return;
    std::string insert = std::string("INSERT INTO SALES.V ") + c.row;
    insert.replace(insert.find('#'), 1, std::to_string(key + 1));
    ASSERT_EQ(RunFailure(*session_, insert), "");
  };
  // The journal's last entry, `sql` as written: the rows it wrote and its
  // refusal.
  const auto journalled = [](const std::string& sql) {
    const std::vector<symfoware::TJournalEntry> journal = symfoware::StatementJournal();
    EXPECT_TRUE(!journal.empty() && journal.back().Statement == sql) << sql;
    return journal.empty() ? std::pair(0, std::string()) : std::pair(journal.back().RowsAffected, journal.back().Error);
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sql);
    // A query is read as the program's cursor reads one.
    const bool query = std::string_view(c.sql).starts_with("SELECT");
    forget();
    AnswerOf(*session_, keyed(c.other).c_str(), query ? TRunBy::Opened : TRunBy::Unbound);
    // A shape checks its rows first once one was refused for a value.
    if (c.refusedFirst) AnswerOf(*session_, keyed(c.sql), TRunBy::Unbound);
    const int keptKey = key + 1;
    putRow(c);
    const symfoware::TKeptRunCounts before = symfoware::KeptRunCounts();
    const std::string keptSql = keyed(c.sql);
    const TAnswer kept = AnswerOf(*session_, keptSql, query ? TRunBy::Opened : TRunBy::Unbound);
    const std::pair<int, std::string> keptJournalled = journalled(keptSql);
    if (c.served) {
      EXPECT_EQ(symfoware::KeptRunCounts().kept, before.kept + 1) << "served by the kept shape";
      EXPECT_EQ(symfoware::KeptRunCounts().prepared, before.prepared + (c.refusedRead ? 0 : 1))
          << "served by the kept shape's statement";
    }
    EXPECT_EQ(symfoware::KeptRunCounts().refusedBeforeWrite, before.refusedBeforeWrite + (c.refusedFirst ? 1 : 0))
        << "refused before the write";
    forget();
    putRow(c);
    const symfoware::TKeptRunCounts first = symfoware::KeptRunCounts();
    const std::string decidedSql = keyed(c.sql);
    const TAnswer decided = AnswerOf(*session_, decidedSql, query ? TRunBy::Opened : TRunBy::AsWritten);
    EXPECT_EQ(keptJournalled, journalled(decidedSql));
    EXPECT_EQ(symfoware::KeptRunCounts().kept, first.kept) << "decided in full";
    EXPECT_EQ(kept.error, decided.error);
    EXPECT_EQ(kept.rows, c.rows);
    EXPECT_EQ(decided.rows, c.rows);
    EXPECT_EQ(kept.fields, decided.fields);
    EXPECT_EQ(kept.error.substr(0, std::string_view(c.refusal).size()), c.refusal) << kept.error;
    EXPECT_EQ(kept.error.empty(), std::string_view(c.refusal).empty()) << kept.error;
    // The values kept, column for column, of the two rows.
    const auto row = [&](int k) {
      return DirectQuery(*session_, "SELECT N, J, Q, D, TYPEOF(D), DAY, TS, T, NOTE, YM, HM, W, TYPEOF(W), R, "
                                    "QUOTE(R), I, X, Z, TYPEOF(Z) FROM SALES.V WHERE K = " + std::to_string(k));
    };
    EXPECT_EQ(row(keptKey), row(key));
  }
}

}  // namespace

namespace {

// An INSERT SQLite refused for a table that is not there is refused the
// same way each time, and runs once the table is made, by this session or
// another one.
TEST_F(Statements, AnInsertRefusedForAMissingTableRunsOnceTheTableIsMade) {
  auto other = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  const auto insert = [](const char* table, int key) {
    return std::string("INSERT INTO SALES.") + table + " VALUES (" + std::to_string(key) + ", 'a')";
  };
  for (const char* table : {"LATER", "ELSEWHERE"}) {
    SCOPED_TRACE(table);
    const TAnswer first = AnswerOf(*session_, insert(table, 1), TRunBy::Unbound);
    ASSERT_NE(first.error, "");
    EXPECT_EQ(AnswerOf(*session_, insert(table, 2), TRunBy::Unbound).error, first.error);
    const std::string make = std::string("CREATE TABLE SALES.") + table + " (K INTEGER, N VARCHAR(4))";
    if (std::string_view(table) == "LATER") {
      ASSERT_EQ(RunFailure(*session_, make), "");
    } else {
      ASSERT_EQ(RunFailure(*other, make), "");
      ASSERT_EQ(RunFailure(*other, "COMMIT"), "");
    }
    EXPECT_EQ(AnswerOf(*session_, insert(table, 3), TRunBy::Unbound).error, "");
    EXPECT_EQ(DirectQuery(*session_, std::string("SELECT K FROM SALES.") + table), Rows{{"3"}});
  }
}

}  // namespace

namespace {

// The statement `pattern` with `key` for its "#" run through the kept shape
// and then decided in full: the same statement with a comment of its own
// for its "%" (a shape not seen before), which answers as the first did;
// whether it ran. The journal has each as it was written, with its answer.
bool KeptAndInFull(platform::SqlSession& session, const std::string& pattern, int key) {
  const auto statement = [&](const std::string& comment) {
    std::string sql = pattern;
    sql.replace(sql.find('%'), 1, comment);
    sql.replace(sql.find('#'), 1, std::to_string(key));
    return sql;
  };
  const auto answered = [&](const std::string& sql) {
    const TAnswer answer = AnswerOf(session, sql, TRunBy::Unbound);
    const std::vector<symfoware::TJournalEntry> journal = symfoware::StatementJournal();
    EXPECT_TRUE(!journal.empty() && journal.back().Statement == sql && journal.back().Error == answer.error) << sql;
    return answer;
  };
  const TAnswer kept = answered(statement(""));
  EXPECT_EQ(kept, answered(statement("/* decided in full " + std::to_string(key) + " */")));
  return kept.error.empty();
}

// A statement refused for its shape (a table that is not there, a privilege
// not held), repeated, is refused the same way each time and, once another
// session's commit or this session's rollback has changed what it was
// refused for, runs; one that ran is refused once the table or privilege is
// gone. Each answer is the one the statement gets decided in full; a
// refusal that names a value, or where SQLite stopped, is each statement's
// own.
TEST_F(Statements, ARefusalKeptForItsShapeHoldsUntilWhatItWasDecidedFromChanges) {
  constexpr int kRepeats = 4;
  for (const char* sql : {"CREATE USER READER WITH DBMS PASSWORD 'pw' FOR USER", "CREATE TABLE SALES.GIVEN (K INTEGER)",
                          "CREATE TABLE SALES.TAKEN (K INTEGER)", "CREATE TABLE SALES.DROPPED (K INTEGER)",
                          "CREATE TABLE SALES.UNDONE (K INTEGER)", "GRANT INSERT ON TABLE SALES.TAKEN TO READER", "COMMIT"})
    ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
  auto reader = symfoware::OpenStandinSession("ORVTEST", "READER", "pw");
  auto other = Open();
  struct TStep {
    bool byOther;  // else by the session that repeats the statement
    const char* sql;
  };
  struct TCase {
    const char* name;
    bool byReader;
    const char* table;  // the INSERT's
    std::vector<TStep> first, change;
    bool runsBefore;  // else refused before the change, and runs after it
  };
  const TCase cases[] = {
      {"made by another session", false, "MADE", {}, {{true, "CREATE TABLE SALES.MADE (K INTEGER)"}}, false},
      {"granted by another session", true, "GIVEN", {}, {{true, "GRANT INSERT ON TABLE SALES.GIVEN TO READER"}}, false},
      {"a drop undone by a rollback", false, "UNDONE", {{false, "DROP TABLE SALES.UNDONE"}}, {{false, "ROLLBACK"}},
       false},
      {"dropped by another session", false, "DROPPED", {}, {{false, "COMMIT"}, {true, "DROP TABLE SALES.DROPPED"}},
       true},
      {"revoked by another session", true, "TAKEN", {},
       {{false, "COMMIT"}, {true, "REVOKE INSERT ON TABLE SALES.TAKEN FROM READER"}}, true},
      {"a create undone by a rollback", false, "ANEW", {{false, "CREATE TABLE SALES.ANEW (K INTEGER)"}},
       {{false, "ROLLBACK"}}, true},
  };
  int key = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::SqlSession& repeater = c.byReader ? *reader : *session_;
    const auto run = [&](const std::vector<TStep>& steps) {
      for (const TStep& step : steps) ASSERT_EQ(RunFailure(step.byOther ? *other : repeater, step.sql), "") << step.sql;
    };
    const std::string pattern = std::string("INSERT % INTO SALES.") + c.table + " (K) VALUES (#)";
    // In a transaction, as the program runs a script.
    ASSERT_TRUE(repeater.Database().transaction());
    run(c.first);
    for (const bool runs : {c.runsBefore, !c.runsBefore}) {
      SCOPED_TRACE(runs ? "runs" : "refused");
      for (int i = 0; i < kRepeats; ++i) EXPECT_EQ(KeptAndInFull(repeater, pattern, ++key), runs);
      if (runs == c.runsBefore) run(c.change);
    }
    repeater.Committing();
    ASSERT_TRUE(repeater.Database().commit());
  }
  // Refusals in words that may name a value, or the place SQLite stopped
  // at: each statement gets its own.
  for (const char* refused : {"INSERT % INTO SALES.GIVEN (K) VALUES (1), #", "INSERT % INTO SALES.GIVEN (K) VALUES (#, 'a' 'b')",
                              "INSERT % INTO SALES.GIVEN (NOSUCH) VALUES (#)"}) {
    SCOPED_TRACE(refused);
    for (int i = 0; i < kRepeats; ++i) EXPECT_FALSE(KeptAndInFull(*session_, refused, ++key));
  }
}

}  // namespace

namespace {

// INSERTs naming the same columns in other orders run on one statement
// prepared for them, each answered as when run as written: the same
// refusal word for word (those of a row checked before its write among
// them, once a row was refused) and the same values kept, each in its
// own column.
TEST_F(Statements, AnInsertOfColumnsInAnotherOrderIsAnsweredAsWhenRunAsWritten) {
  for (const char* table : {"SHAPED", "WRITTEN"})
    ASSERT_EQ(RunFailure(*session_, std::string("CREATE TABLE SALES.") + table +
                                     " (K INTEGER NOT NULL PRIMARY KEY, N VARCHAR(4), Q SMALLINT NOT NULL, "
                                     "D DECIMAL(5,2), DAY DATE)"),
              "");
  const char* const kInserts[] = {
      "(K, N, Q, D, DAY) VALUES (1, 'ab', 1, 1.5, DATE '2024-01-02')",
      "(DAY, D, Q, N, K) VALUES (DATE '2024-01-03', 2.25, 2, 'cd', 2)",
      "(Q,K,N) VALUES (3, 3, 'ef')",
      "(n, q, k) VALUES ('toolong', 4, 4)",   // refused for its value: its shape checks rows from then on
      "(N, K, Q) VALUES ('gh', 5, 99999)",
      "(K, Q, N) VALUES (6, NULL, 'ij')",
      "(Q, N, K) VALUES (7, 'kl', 7)",
      "(K, N, Q) VALUES (1, 'mn', 8)",        // a key taken
      "(D, K, Q) VALUES (1.005, 9, 9)",       // rounded to its column's scale
      "(Q, D, K) VALUES (10, 1234.5, 10)",    // past its column's digits
      "(K, Q, NOSUCH) VALUES (11, 11, 'x')",
      "(\"Q\", \"K\") VALUES (12, 12)",
  };
  for (const char* insert : kInserts) {
    SCOPED_TRACE(insert);
    const TAnswer shaped = AnswerOf(*session_, std::string("INSERT INTO SALES.SHAPED ") + insert, TRunBy::Unbound);
    TAnswer written = AnswerOf(*session_, std::string("INSERT INTO SALES.WRITTEN ") + insert);
    // A refusal names its table.
    for (size_t named; (named = written.error.find("WRITTEN")) != std::string::npos;)
      written.error.replace(named, std::string_view("WRITTEN").size(), "SHAPED");
    EXPECT_EQ(shaped.error, written.error);
  }
  const char* const kRows = "SELECT K, N, Q, D, DAY FROM SALES.%1 ORDER BY K";
  EXPECT_EQ(DirectQuery(*session_, QString(kRows).arg("SHAPED").toStdString()),
            DirectQuery(*session_, QString(kRows).arg("WRITTEN").toStdString()));
  EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM SALES.SHAPED"), Rows{{"6"}});
}

}  // namespace

namespace {

// Statements of one start (the table they write) but each of another
// shape are checked as the table stands: its lengths as declared, again
// after it is made anew with others.
TEST_F(Statements, StatementsWritingOneTableInOtherShapesAreCheckedAsItStands) {
  const struct {
    const char* sql;
    const char* refusal;  // the start of its message; "" when it runs
  } cases[] = {
      {"CREATE TABLE SALES.L (K INTEGER, N VARCHAR(3))", ""},
      {"INSERT INTO SALES.L (K, N) VALUES (1, 'abc')", ""},
      {"INSERT INTO SALES.L (N) VALUES ('abcd')", "[Symfoware Stand-in] JYP5013E"},
      {"INSERT INTO SALES.L VALUES (2, 'abcd')", "[Symfoware Stand-in] JYP5013E"},
      {"UPDATE SALES.L SET N = 'abcde' WHERE K = 1", "[Symfoware Stand-in] JYP5013E"},
      {"UPDATE SALES.L SET K = 2, N = 'x'", ""},
      {"DELETE FROM SALES.L WHERE N = 'zzzz'", ""},
      {"DROP TABLE SALES.L", ""},
      {"CREATE TABLE SALES.L (K INTEGER, N VARCHAR(5))", ""},
      {"INSERT INTO SALES.L (N, K) VALUES ('abcd', 3)", ""},
      {"INSERT INTO SALES.L (K, N) VALUES (4, 'abcdef')", "[Symfoware Stand-in] JYP5013E"},
      {"UPDATE SALES.L SET N = 'abcdef' WHERE K = 3", "[Symfoware Stand-in] JYP5013E"},
      {"UPDATE SALES.L SET N = 'abcde'", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::string error = RunUnboundFailure(*session_, c.sql);
    EXPECT_EQ(error.substr(0, std::string_view(c.refusal).size()), c.refusal) << error;
    EXPECT_EQ(error.empty(), std::string_view(c.refusal).empty()) << error;
  }
  EXPECT_EQ(DirectQuery(*session_, "SELECT K, N FROM SALES.L"), (Rows{{"3", "abcde"}}));
}

}  // namespace

namespace {

// INSERTs naming one set of columns, each with a value of one kind, in
// other orders and layouts: from the second order on each runs on the
// decision kept for the first, its columns and values moved, and answers
// as the same statement read afresh does (a comment of its own makes it a
// shape not seen before): the same refusal word for word and the same
// values kept, also after another connection's REVOKE, GRANT, ALTER TABLE
// or new definition of the table. Comments before its first word make
// another set, and so do its words in another case; a NULL into a NOT NULL
// column and negative decimals past the precision once rounded to the
// scale are refused alike. The journal keeps each as written.
TEST_F(Statements, AnInsertOfColumnsSeenInAnotherOrderAnswersAsReadAfresh) {
  const auto made = [](const char* table, const char* name) {
    return std::string("CREATE TABLE SALES.") + table + " (K INTEGER NOT NULL PRIMARY KEY, N " + name +
           ", Q SMALLINT NOT NULL, D DECIMAL(5,2), DAY DATE)";
  };
  auto other = Open();
  const auto both = [&](const std::string& sql) {
    for (const char* table : {"SHAPED", "FRESH"}) {
      std::string one = sql;
      one.replace(one.find('%'), 1, table);
      ASSERT_EQ(RunFailure(*other, one), "") << one;
    }
    ASSERT_EQ(RunFailure(*other, "COMMIT"), "");
  };
  ASSERT_EQ(RunFailure(*session_, "CREATE USER READER WITH DBMS PASSWORD 'pw' FOR USER"), "");
  ASSERT_EQ(RunFailure(*session_, "COMMIT"), "");
  both(made("%", "VARCHAR(4)"));
  both("GRANT INSERT ON TABLE SALES.% TO READER");
  auto reader = symfoware::OpenStandinSession("ORVTEST", "READER", "pw");
  struct TCase {
    const char* change;  // made by the other connection before, on both tables ("%")
    const char* insert;  // "%": the table
    bool served;         // by a kept decision
  };
  const TCase cases[] = {
      {nullptr, "INSERT INTO SALES.% (K, N, Q, D, DAY) VALUES (1, 'ab', 1, 1.5, DATE '2024-01-02')", false},
      {nullptr, "INSERT INTO SALES.% (DAY, D, Q, N, K) VALUES (DATE '2024-01-03', 2.25, 2, 'cd', 2)", true},
      {nullptr, "INSERT INTO SALES.% (N, K, DAY, Q, D) VALUES ('ef', 3, DATE '2024-01-04', 3, 3.5)", true},
      {nullptr, "INSERT INTO SALES.% (Q, D, K, N, DAY) VALUES (4, 4.25, 4, 'toolong', DATE '2024-01-05')", true},
      {nullptr, "INSERT INTO SALES.% (D, DAY, N, Q, K) VALUES (5.5, DATE '2024-02-30', 'gh', 5, 5)", true},
      {nullptr, "INSERT  INTO SALES.%\n(N,  Q, K,\tDAY, D)\r\nVALUES ('ij',  6, 6, DATE '2024-01-06',\t6.5)", true},
      {nullptr, "-- a comment before\nINSERT INTO SALES.% (K, DAY, D, N, Q) VALUES (7, DATE '2024-01-07', 7.5, 'kl', 7)",
       false},
      {nullptr, "INSERT INTO SALES.% (N, Q, K, D, DAY) VALUES ('mn', 99999, 8, 8.5, DATE '2024-01-08')", true},
      {nullptr, "INSERT INTO SALES.% (DAY, K, N, Q, D) VALUES (DATE '2024-01-09', 1, 'op', 9, 9.5)", true},
      {nullptr, "INSERT INTO SALES.% (D, K, Q, N, DAY) VALUES (1.005, 10, 10, 'qr', DATE '2024-01-10')", true},
      {nullptr, "INSERT INTO SALES.% (K, D, N, Q, DAY) VALUES (11, 1234.5, 'st', 11, DATE '2024-01-11')", true},
      // Another kind of value in a column, or a signed one, is another set.
      {nullptr, "INSERT INTO SALES.% (Q, N, K, D, DAY) VALUES (12, 'uv', 12, -12.5, DATE '2024-01-12')", false},
      {nullptr, "INSERT INTO SALES.% (Q, N, K, D, DAY) VALUES (NULL, 'wx', 13, 13.5, DATE '2024-01-13')", false},
      {nullptr, "INSERT INTO SALES.% (K, N, Q, D, DAY) VALUES (14, 'yz', '14', 14.5, DATE '2024-01-14')", false},
      {"REVOKE INSERT ON TABLE SALES.% FROM READER",
       "INSERT INTO SALES.% (N, D, K, DAY, Q) VALUES ('ab', 15.5, 15, DATE '2024-01-15', 15)", false},
      {nullptr, "INSERT INTO SALES.% (DAY, Q, D, K, N) VALUES (DATE '2024-01-16', 16, 16.5, 16, 'cd')", true},
      {nullptr, "INSERT INTO SALES.% (K, Q, N, DAY, D) VALUES (17, 17, 'ef', DATE '2024-01-17', 17.5)", true},
      {"GRANT INSERT ON TABLE SALES.% TO READER",
       "INSERT INTO SALES.% (Q, DAY, D, K, N) VALUES (18, DATE '2024-01-18', 18.5, 18, 'gh')", false},
      {nullptr, "INSERT INTO SALES.% (D, N, DAY, K, Q) VALUES (19.5, 'ij', DATE '2024-01-19', 19, 19)", true},
      {nullptr, "INSERT INTO SALES.% (N, DAY, Q, D, K) VALUES ('kl', DATE '2024-01-20', 20, 20.5, 20)", true},
      {"ALTER TABLE SALES.% ADD(E INTEGER)",
       "INSERT INTO SALES.% (K, DAY, N, D, Q) VALUES (21, DATE '2024-01-21', 'mn', 21.5, 21)", false},
      {nullptr, "INSERT INTO SALES.% (DAY, N, K, Q, D) VALUES (DATE '2024-01-22', 'op', 22, 22, 22.5)", true},
      {nullptr, "INSERT INTO SALES.% (Q, K, DAY, N, D) VALUES (23, 23, DATE '2024-01-23', 'qrs', 23.5)", true},
      {"DROP TABLE SALES.%", "INSERT INTO SALES.% (N, K, Q, DAY, D) VALUES ('tu', 24, 24, DATE '2024-01-24', 24.5)",
       false},
      {nullptr, "INSERT INTO SALES.% (K, N, DAY, D, Q) VALUES (25, 'vw', DATE '2024-01-25', 25.5, 25)", true},
      {"CREATE TABLE SALES.% (K INTEGER NOT NULL PRIMARY KEY, N VARCHAR(2), Q SMALLINT NOT NULL, D DECIMAL(5,2), "
       "DAY DATE)",
       "INSERT INTO SALES.% (D, Q, N, K, DAY) VALUES (26.5, 26, 'xy', 26, DATE '2024-01-26')", false},
      {"GRANT INSERT ON TABLE SALES.% TO READER",
       "INSERT INTO SALES.% (N, DAY, K, D, Q) VALUES ('ab', DATE '2024-01-27', 27, 27.5, 27)", false},
      {nullptr, "INSERT INTO SALES.% (Q, D, DAY, N, K) VALUES (28, 28.5, DATE '2024-01-28', 'cde', 28)", true},
      {nullptr, "INSERT INTO SALES.% (K, Q, D, N, DAY) VALUES (29, 29, 29.5, 'fg', DATE '2024-01-29')", true},
      // Its words in another case are another set, served as the first.
      {nullptr, "insert into SALES.% (k, n, q, d, day) values (30, 'hi', 30, 30.5, date '2024-01-30')", false},
      {nullptr, "insert into SALES.% (day, d, q, n, k) values (date '2024-01-31', 31.5, 31, 'jk', 31)", true},
      {nullptr, "Insert Into SALES.% (N, K, DAY, Q, D) Values ('lm', 32, DATE '2024-02-01', 32, 32.5)", false},
      {nullptr, "insert into SALES.% (q, k, day, n, d) values (33, 33, date '2024-02-02', 'toolong', 33.5)", true},
      // A NULL into a NOT NULL column, and negative values past the
      // precision once rounded to the scale, in other orders.
      {nullptr, "INSERT INTO SALES.% (K, Q, N, D, DAY) VALUES (34, NULL, 'no', 34.5, DATE '2024-02-03')", false},
      {nullptr, "INSERT INTO SALES.% (Q, K, N, D, DAY) VALUES (NULL, 39, 'xy', 39.5, DATE '2024-02-08')", true},
      {nullptr, "INSERT INTO SALES.% (D, K, Q, N, DAY) VALUES (-1.005, 35, 35, 'pq', DATE '2024-02-04')", false},
      {nullptr, "INSERT INTO SALES.% (K, D, Q, N, DAY) VALUES (36, -999.995, 36, 'rs', DATE '2024-02-05')", true},
      {nullptr, "INSERT INTO SALES.% (Q, N, D, K, DAY) VALUES (37, 'tu', -1234.5, 37, DATE '2024-02-06')", true},
      {nullptr, "INSERT INTO SALES.% (N, Q, K, DAY, D) VALUES ('vw', 38, 38, DATE '2024-02-07', -38.25)", true},
  };
  int fresh = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.insert);
    if (c.change) both(c.change);
    std::string shaped = c.insert, afresh = c.insert;
    shaped.replace(shaped.find('%'), 1, "SHAPED");
    afresh.replace(afresh.find('%'), 1, "FRESH");
    afresh.insert(afresh.find("SALES."), "/* read afresh " + std::to_string(++fresh) + " */ ");
    const symfoware::TKeptRunCounts before = symfoware::KeptRunCounts();
    const TAnswer answer = AnswerOf(*reader, shaped, TRunBy::Unbound);
    EXPECT_EQ(symfoware::KeptRunCounts().kept, before.kept + (c.served ? 1 : 0)) << "served by a kept decision";
    const std::vector<symfoware::TJournalEntry> journal = symfoware::StatementJournal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().Statement, shaped);
    TAnswer expected = AnswerOf(*reader, afresh, TRunBy::Unbound);
    for (size_t named; (named = expected.error.find("FRESH")) != std::string::npos;)
      expected.error.replace(named, std::string_view("FRESH").size(), "SHAPED");
    EXPECT_EQ(answer, expected);
  }
  const char* const kRows = "SELECT K, N, Q, D, DAY FROM SALES.%1 ORDER BY K";
  const Rows rows = DirectQuery(*session_, QString(kRows).arg("SHAPED").toStdString());
  EXPECT_EQ(rows, DirectQuery(*session_, QString(kRows).arg("FRESH").toStdString()));
  EXPECT_EQ(rows.size(), 7U) << "the rows written after the table was made anew";
}

}  // namespace

namespace {

// An INSERT of expressions is typed by the columns of the table it writes,
// read once until the catalogue changes: after another connection's ALTER
// TABLE, or DROP and CREATE of the table with other types, the session
// that read them answers as one opened afresh does, word for word, and
// writes the same rows.
TEST_F(Statements, AnInsertOfExpressionsIsTypedByItsTableAsItStandsAfterAnotherConnectionsChange) {
  auto other = Open();
  constexpr int kFreshKeys = 100;  // the fresh sessions' rows are keyed this much higher
  const struct {
    const char* change;  // made by the other connection before
    const char* insert;  // "#": the row's key
  } cases[] = {
      {"CREATE TABLE SALES.X (K INTEGER NOT NULL PRIMARY KEY, V INTERVAL DAY TO SECOND)",
       "INSERT INTO SALES.X (K, V) VALUES (#, 1 + 1)"},
      {nullptr, "INSERT INTO SALES.X (K, V) VALUES (#, INTERVAL '2' DAY * 2)"},
      {nullptr, "INSERT INTO SALES.X VALUES (#, INTERVAL '1' DAY * 3, 4 + 4)"},
      {"ALTER TABLE SALES.X ADD(E INTEGER)", "INSERT INTO SALES.X VALUES (#, INTERVAL '1' DAY * 3, 4 + 4)"},
      {nullptr, "INSERT INTO SALES.X VALUES (#, INTERVAL '1' DAY * 3, DATE '2024-01-01' + INTERVAL '1' DAY)"},
      {"DROP TABLE SALES.X", "INSERT INTO SALES.X (K, V) VALUES (#, 1 + 1)"},
      {"CREATE TABLE SALES.X (K INTEGER NOT NULL PRIMARY KEY, V VARCHAR(8))",
       "INSERT INTO SALES.X (K, V) VALUES (#, 1 + 1)"},
      {nullptr, "INSERT INTO SALES.X (K, V) VALUES (#, INTERVAL '2' DAY * 2)"},
      {nullptr, "INSERT INTO SALES.X VALUES (#, 4 + 4)"},
  };
  int key = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.insert);
    if (c.change) {
      ASSERT_EQ(RunFailure(*other, c.change), "");
      ASSERT_EQ(RunFailure(*other, "COMMIT"), "");
    }
    ++key;
    std::string read = c.insert, afresh = c.insert;
    read.replace(read.find('#'), 1, std::to_string(key));
    afresh.replace(afresh.find('#'), 1, std::to_string(key + kFreshKeys));
    const TAnswer answer = AnswerOf(*session_, read, TRunBy::Unbound);
    auto fresh = Open();
    EXPECT_EQ(answer, AnswerOf(*fresh, afresh, TRunBy::Unbound));
  }
  const std::string rows = "SELECT K, V FROM SALES.X WHERE K ";
  const std::string from = std::to_string(kFreshKeys) + " ORDER BY K";
  const Rows kept = DirectQuery(*session_, rows + "< " + from);
  Rows shifted = DirectQuery(*session_, rows + ">= " + from);
  for (auto& row : shifted) row.front() = std::to_string(std::stoi(row.front()) - kFreshKeys);
  EXPECT_EQ(kept, shifted);
  EXPECT_FALSE(kept.empty());
}

}  // namespace
